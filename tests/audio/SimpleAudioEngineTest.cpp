#include "kite/audio/SimpleAudioEngine.h"

#include "tests/audio/AudioTestSupport.h"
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
#include <unistd.h>

using kite::test::audioFixture;
using kite::test::LoopbackAudio;

namespace {

class SimpleAudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(audio.available());
        kite::CDAudioSession::sharedInstance()->reset();
        kite::CDAudioManager::configure(kite::CDModeEffectsAndMusic);
        engine = KiteSound::SimpleAudioEngine::getInstance();
        char name[] = "/tmp/kite_sae_XXXXXX";
        folder = mkdtemp(name);
    }
    void TearDown() override
    {
        KiteSound::SimpleAudioEngine::end();
        std::remove(copy.c_str());
        rmdir(folder.c_str());
    }

    // A copy of a fixture that the test may delete.
    std::string copyOf(const char* fixture)
    {
        copy = folder + "/effect.wav";
        std::ifstream in(audioFixture(fixture), std::ios::binary);
        std::ofstream(copy, std::ios::binary) << in.rdbuf();
        return copy;
    }

    float settled()
    {
        audio.render(1024);
        return audio.render(4410);
    }

    LoopbackAudio audio;
    KiteSound::SimpleAudioEngine* engine = nullptr;
    std::string folder;
    std::string copy;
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
    engine->playEffect(audioFixture("sine_16_mono.wav").c_str(), true, 1.0f, 0.0f, 0.5f);
    engine->stopAllEffects();
    EXPECT_EQ(settled(), 0.0f);
    // Sentinels address no source: ignored.
    engine->stopEffect(kite::CDSoundMutedSentinel);
    engine->resumeEffect(kite::CDNoSourceSentinel);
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
    engine->unloadEffect(path.c_str());
    EXPECT_EQ(engine->playEffect(path.c_str()), kite::CDSoundMutedSentinel);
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
    platform->setEnabled(false);
    EXPECT_EQ(engine->playEffect(path.c_str()), kite::CDSoundMutedSentinel);
    platform->setEnabled(true);
    engine->setEffectsVolume(0.4f);
    platform->setMute(true);
    EXPECT_FLOAT_EQ(engine->getEffectsVolume(), 0.4f);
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
    audio.render(8820);
    frames.update(1 / 60.0f);
    EXPECT_EQ(finished, 1);
    // Ended with the engine: the frames no longer reach the manager.
    KiteSound::SimpleAudioEngine::end();
    frames.update(1 / 60.0f);
    kite::CDAudioManager::setScheduler(nullptr);
}

TEST_F(SimpleAudioEngineTest, SoundSourceForFile)
{
    kite::SimpleAudioEngine* platform = kite::SimpleAudioEngine::sharedEngine();
    auto handle = platform->soundSourceForFile(audioFixture("sine_16_mono.wav"));
    ASSERT_NE(handle, nullptr);
    EXPECT_FLOAT_EQ(handle->durationInSeconds(), 1.0f);
    EXPECT_TRUE(handle->play());
    EXPECT_EQ(platform->soundSourceForFile(audioFixture("sine_16_3ch.wav")), nullptr);
    handle.reset();
}

TEST_F(SimpleAudioEngineTest, EndRebuildsEverything)
{
    KiteSound::SimpleAudioEngine::end();
    KiteSound::SimpleAudioEngine::end(); // twice is harmless
    KiteSound::SimpleAudioEngine* again = KiteSound::SimpleAudioEngine::getInstance();
    ASSERT_NE(again, nullptr);
    again->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(again->getEffectsVolume(), 0.5f);
    KiteSound::SimpleAudioEngine::end();
    engine = KiteSound::SimpleAudioEngine::getInstance();
    EXPECT_FLOAT_EQ(engine->getEffectsVolume(), 1.0f); // a new sound engine
}
