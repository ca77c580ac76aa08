/*
 * Plays sounds through the audio engine singletons into a loopback device and judges them by the
 * level of what was mixed. The fixture resets the audio session, picks the mode and then fetches
 * the engine; tests act through KiteSound::SimpleAudioEngine and turn to kite::SimpleAudioEngine
 * for enabling, muting and sound source handles. Sound moves forward as the test renders frames,
 * while the end of music is noticed when a scheduler is updated. Ending the engine destroys the
 * shared state, so a pointer fetched earlier must be fetched again.
 */
#include "kite/audio/SimpleAudioEngine.h"

#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSoundWriter.h"
#include "kite/audio/openal/CDAudioManager.h"
#include "kite/audio/CDAudioSession.h"
#include "kite/audio/openal/CDSoundSource.h"
#include "kite/audio/openal/PlatformSimpleAudioEngine.h"
#include "kite/base/Scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

using kite::test::audioFixture;
using kite::test::LoopbackAudio;

namespace {

class SimpleAudioEngineTest : public ::testing::Test
{
protected:
    // The session and the mode belong to the process, not to the test, so both are set before the
    // engine is fetched; otherwise they would carry over from the test before.
    void SetUp() override
    {
        ASSERT_TRUE(audio.available());
        kite::CDAudioSession::sharedInstance()->reset();
        kite::CDAudioManager::configure(kite::CDModeEffectsAndMusic);
        engine = KiteSound::SimpleAudioEngine::getInstance();
        // mkdtemp writes the folder's name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/kite_sae_XXXXXX";
        folder = mkdtemp(name);
    }
    // The engine ends while the loopback device still exists. Files go before the folder, since
    // rmdir refuses one that is not empty; the results are ignored, as a test may have deleted its
    // copy already.
    void TearDown() override
    {
        KiteSound::SimpleAudioEngine::end();
        std::remove(copy.c_str());
        for (const std::string& path : written) {
            std::remove(path.c_str());
        }
        rmdir(folder.c_str());
    }

    // A copy of a fixture that the test may delete.
    std::string copyOf(const char* fixture)
    {
        // The path is the same at each call, so a test can delete the file and put it back under
        // the name the engine knows.
        copy = folder + "/effect.wav";
        std::ifstream in(audioFixture(fixture), std::ios::binary);
        // The output stream is a temporary: it is flushed and closed at the end of this statement,
        // before the path is handed out.
        std::ofstream(copy, std::ios::binary) << in.rdbuf();
        return copy;
    }

    // The level once a change has taken hold: 1024 frames are discarded, then 4410 are measured.
    // One call moves the sound on by 5434 frames, about 0.12 s at 44100 Hz, which a short sound
    // must outlast.
    float settled()
    {
        audio.render(1024);
        return audio.render(4410);
    }

    LoopbackAudio audio;
    // Borrowed from the singleton: it dangles after end() until the test fetches it again.
    KiteSound::SimpleAudioEngine* engine = nullptr;
    std::string folder;
    std::string copy;
    // Files for TearDown to delete, since one left behind would keep the folder from being
    // removed.
    std::vector<std::string> written;
};

} // namespace

TEST_F(SimpleAudioEngineTest, VolumesAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float set;
        float expected;
    };
    // Values out of range go to the nearer bound, 1.5 to 1 and -0.2 to 0. NaN has no nearer bound,
    // as its comparisons are false, and must come out as full volume.
    const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {nan, 1.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        engine->setBackgroundMusicVolume(c.set);
        engine->setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(engine->getBackgroundMusicVolume(), c.expected);
        EXPECT_FLOAT_EQ(engine->getEffectsVolume(), c.expected);
    }
}

TEST_F(SimpleAudioEngineTest, EffectsPlayPauseResumeStop)
{
    // Looped, so that silence further down comes from the call before it and not from the sound
    // running out.
    unsigned int id = engine->playEffect(audioFixture("sine_16_mono.wav").c_str(), true);
    ASSERT_NE(id, kite::CDSoundMutedSentinel);
    ASSERT_NE(id, kite::CDNoSourceSentinel);
    EXPECT_GT(settled(), 0.1f);
    engine->pauseEffect(id);
    EXPECT_EQ(settled(), 0.0f);
    engine->resumeEffect(id);
    EXPECT_GT(settled(), 0.1f);
    engine->pauseAllEffects();
    EXPECT_EQ(settled(), 0.0f);
    engine->resumeAllEffects();
    EXPECT_GT(settled(), 0.1f);
    engine->stopEffect(id);
    EXPECT_EQ(settled(), 0.0f);
    // Started without keeping its id, so stopAllEffects has to find it by itself.
    engine->playEffect(audioFixture("sine_16_mono.wav").c_str(), true, 1.0f, 0.0f, 0.5f);
    engine->stopAllEffects();
    EXPECT_EQ(settled(), 0.0f);
    // Sentinels address no source: ignored.
    engine->stopEffect(kite::CDSoundMutedSentinel);
    engine->resumeEffect(kite::CDNoSourceSentinel);
    // A missing file and one that is refused as an effect both give the muted sentinel, not
    // CDNoSourceSentinel.
    EXPECT_EQ(engine->playEffect("no-such-file.wav"), kite::CDSoundMutedSentinel);
    EXPECT_EQ(engine->playEffect(audioFixture("sine_24_mono.wav").c_str()), kite::CDSoundMutedSentinel);
}

TEST_F(SimpleAudioEngineTest, EffectFilesAreDecodedOnceUntilUnloaded)
{
    std::string path = copyOf("sine_8_mono.wav");
    EXPECT_NE(engine->playEffect(path.c_str()), kite::CDSoundMutedSentinel);
    // Gone from disk, it still plays from its buffer.
    std::remove(path.c_str());
    EXPECT_NE(engine->playEffect(path.c_str()), kite::CDSoundMutedSentinel);
    // Unloading forgets the buffer, so the next play has to go to the disk, where the file no
    // longer is.
    engine->unloadEffect(path.c_str());
    EXPECT_EQ(engine->playEffect(path.c_str()), kite::CDSoundMutedSentinel);
    // Writes the same path again. Removing it between preload and play shows that the preload did
    // the decoding.
    copyOf("sine_8_mono.wav");
    engine->preloadEffect(path.c_str());
    std::remove(path.c_str());
    EXPECT_NE(engine->playEffect(path.c_str()), kite::CDSoundMutedSentinel);
    // After end everything is built anew, with an empty cache.
    KiteSound::SimpleAudioEngine::end();
    engine = KiteSound::SimpleAudioEngine::getInstance();
    EXPECT_EQ(engine->playEffect(path.c_str()), kite::CDSoundMutedSentinel);
}

TEST_F(SimpleAudioEngineTest, DisabledAndMuted)
{
    kite::SimpleAudioEngine* platform = kite::SimpleAudioEngine::sharedEngine();
    std::string path = audioFixture("sine_16_mono.wav");
    engine->preloadEffect(path.c_str());
    // Disabled and muted differ: a disabled engine refuses to start the effect, a muted one starts
    // it silently and lets it be heard once unmuted.
    platform->setEnabled(false);
    EXPECT_EQ(engine->playEffect(path.c_str()), kite::CDSoundMutedSentinel);
    platform->setEnabled(true);
    engine->setEffectsVolume(0.4f);
    platform->setMute(true);
    EXPECT_FLOAT_EQ(engine->getEffectsVolume(), 0.4f);
    // Looped, so it is still running when the mute is lifted. The level asked for then is lower
    // than elsewhere because the volume is 0.4.
    engine->playEffect(path.c_str(), true);
    EXPECT_EQ(settled(), 0.0f);
    platform->setMute(false);
    EXPECT_GT(settled(), 0.05f);
}

TEST_F(SimpleAudioEngineTest, BackgroundMusic)
{
    std::string music = audioFixture("sine_16_mono.wav");
    engine->preloadBackgroundMusic(music.c_str());
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    // Tells whether the configured mode allows music, not whether some is playing.
    EXPECT_TRUE(engine->willPlayBackgroundMusic());
    engine->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    EXPECT_GT(settled(), 0.1f);
    engine->pauseBackgroundMusic();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    engine->resumeBackgroundMusic();
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    engine->rewindBackgroundMusic();
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    // With or without releasing the data, a stop is final: resume brings back paused music but not
    // stopped music.
    for (bool releaseData : {true, false}) {
        engine->playBackgroundMusic(music.c_str(), true);
        engine->stopBackgroundMusic(releaseData);
        EXPECT_FALSE(engine->isBackgroundMusicPlaying());
        EXPECT_EQ(settled(), 0.0f);
        engine->resumeBackgroundMusic();
        EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    }
    engine->playBackgroundMusic("no-such-music.wav", true);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, FramesBringTheEndOfMusicNotice)
{
    // The engine has the manager updated at every frame of the scheduler.
    kite::Scheduler frames;
    kite::CDAudioManager::setScheduler(&frames);
    engine->playBackgroundMusic(audioFixture("sine_8_mono.wav").c_str(), false); // 0.1 s
    int finished = 0;
    kite::CDAudioManager::sharedManager()->setBackgroundMusicCompletionListener([&]() { ++finished; });
    frames.update(1 / 60.0f);
    EXPECT_EQ(finished, 0);
    // 0.2 s at 44100 Hz, twice the length of the music. Rendering ends the sound, but the listener
    // runs at the update that follows.
    audio.render(8820);
    frames.update(1 / 60.0f);
    EXPECT_EQ(finished, 1);
    // Ended with the engine: the frames no longer reach the manager.
    KiteSound::SimpleAudioEngine::end();
    frames.update(1 / 60.0f);
    // The scheduler is a local, so the shared pointer to it is cleared before it goes out of
    // scope.
    kite::CDAudioManager::setScheduler(nullptr);
}

// AAC effects and music, written by FFmpeg's encoder: an effect plays from
// its buffer with its exact length, and music long enough to stream (past
// 1 MiB of PCM at 96 kHz) sounds its length, then the frames bring the end
// of music notice.
TEST_F(SimpleAudioEngineTest, AacEffectsAndStreamedMusicPlayTheirLength)
{
    // Notes the path of what it writes, so that TearDown can empty the folder. A failed write is
    // reported without ending the test here.
    auto write = [this](const char* name, int rate, int channels, double seconds) {
        kite::test::TestSound sound;
        sound.path = folder + "/" + name;
        sound.rate = rate;
        sound.channels = channels;
        sound.seconds = seconds;
        EXPECT_EQ(kite::test::writeTestSound(sound), "");
        written.push_back(sound.path);
        return sound.path;
    };
    // The engine has the manager updated at every frame of the scheduler.
    kite::Scheduler frames;
    kite::CDAudioManager::setScheduler(&frames);
    kite::SimpleAudioEngine* platform = kite::SimpleAudioEngine::sharedEngine();
    // The length expected of effect.aac counts whole AAC packets of 1024 samples: 0.25 s is 11025
    // samples, with 1024 of priming 12049, which takes 12 packets or 12288 samples, about 0.279 s.
    // The other two files give 0.25 s.
    for (const char* name : {"effect.m4a", "effect.caf", "effect.aac"}) {
        SCOPED_TRACE(name);
        const std::string effect = write(name, 44100, 1, 0.25);
        auto handle = platform->soundSourceForFile(effect);
        ASSERT_NE(handle, nullptr);
        // An ADTS stream keeps the encoder's priming and last packet whole.
        EXPECT_NEAR(handle->durationInSeconds(), std::string(name) == "effect.aac" ? 12288 / 44100.0 : 0.25, 1e-6);
        handle.reset();
        const unsigned int id = engine->playEffect(effect.c_str());
        ASSERT_NE(id, kite::CDSoundMutedSentinel);
        EXPECT_GT(settled(), 0.2f);
        engine->stopEffect(id);
    }

    // 3 s of 16-bit stereo at 96 kHz are 3 * 96000 * 4 = 1,152,000 bytes, above the 1,048,576 of 1
    // MiB.
    const std::string music = write("music.m4a", 96000, 2, 3.0);
    engine->playBackgroundMusic(music.c_str(), false);
    ASSERT_TRUE(engine->isBackgroundMusicPlaying());
    int finished = 0;
    kite::CDAudioManager::sharedManager()->setBackgroundMusicCompletionListener([&]() { ++finished; });
    // Mixed a little faster than it plays: the streaming thread keeps up.
    int sounding = 0;
    // A step mixes 2205 frames, 0.05 s, so 3 s take about 60 steps. The cap of 400 keeps the test
    // from hanging if the notice does not come.
    for (int step = 0; step < 400 && finished == 0; ++step) {
        sounding += audio.soundingFrames(2205, 0.05f);
        frames.update(1 / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(finished, 1);
    // Counted in frames of the mix, hence the loopback's rate and not the file's 96 kHz. A gap in
    // the streaming would make the sum fall short.
    EXPECT_NEAR(sounding / double(LoopbackAudio::kRate), 3.0, 0.03);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    KiteSound::SimpleAudioEngine::end();
    kite::CDAudioManager::setScheduler(nullptr);
}

TEST_F(SimpleAudioEngineTest, SoundSourceForFile)
{
    kite::SimpleAudioEngine* platform = kite::SimpleAudioEngine::sharedEngine();
    auto handle = platform->soundSourceForFile(audioFixture("sine_16_mono.wav"));
    ASSERT_NE(handle, nullptr);
    EXPECT_FLOAT_EQ(handle->durationInSeconds(), 1.0f);
    EXPECT_TRUE(handle->play());
    // A file with three channels gives a null handle, so callers have to check what they get.
    EXPECT_EQ(platform->soundSourceForFile(audioFixture("sine_16_3ch.wav")), nullptr);
    handle.reset();
}

TEST_F(SimpleAudioEngineTest, EndRebuildsEverything)
{
    KiteSound::SimpleAudioEngine::end();
    KiteSound::SimpleAudioEngine::end(); // twice is harmless
    KiteSound::SimpleAudioEngine* again = KiteSound::SimpleAudioEngine::getInstance();
    ASSERT_NE(again, nullptr);
    // This value must not outlive end(): the last check expects the 1.0 of a newly built engine.
    again->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(again->getEffectsVolume(), 0.5f);
    KiteSound::SimpleAudioEngine::end();
    engine = KiteSound::SimpleAudioEngine::getInstance();
    EXPECT_FLOAT_EQ(engine->getEffectsVolume(), 1.0f); // a new sound engine
}
