/*
 * Plays generated and fixture sound files through the static AudioEngine and checks ids, states,
 * limits, callbacks and the mixed sound. Two clocks are driven by hand: the audio moves on when a
 * test renders from the loopback device, and the engine's main-thread work runs when a test calls
 * frame(). Decoding and streaming run on real threads, so tests poll for their results with short
 * sleeps and a bounded count. The engine's state is static and outlives a test, which is why the
 * fixture starts it in SetUp and ends it in TearDown. The last test uses a thread pool of its own,
 * without the engine.
 */
#include "kite/audio/AudioEngine.h"

#include "kite/audio/openal/AudioEngineImpl.h"
#include "tests/audio/AudioEngineTestSupport.h"
#include "kite/audio/AudioEngineThreadPool.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSoundWriter.h"
#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

using kite::experimental::AudioEngine;
using kite::experimental::AudioEngineImpl;
using kite::experimental::AudioEngineThreadPool;
using kite::experimental::AudioProfile;
using kite::test::audioFixture;
using kite::test::LoopbackAudio;
using kite::test::SoundFolder;

namespace {

using Finished = std::map<int, std::string>;

// The engine's backend, for the sources its ids play on.
struct AudioEngineTestAccess : AudioEngine
{
    // Deriving from AudioEngine gives access to its backend pointer; no object of this type is
    // made. The pointer belongs to the running engine, so it is fetched anew after each start and
    // not kept across end().
    static AudioEngineImpl* impl() { return static_cast<AudioEngineImpl*>(_audioEngineImpl); }
};

// Runs each test on a freshly started engine with a loopback device and two wave files in a
// temporary folder. A test that needs an id to finish has to render past the sound's end and then
// call frame(), since neither step alone brings the callback.
class AudioEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, while TearDown still runs.
        ASSERT_TRUE(audio.available());
        shortSound = folder.wave("short.wav", LoopbackAudio::kRate, 1, 4410); // 0.1 s
        // 100000 stereo frames of 16 bits are 400000 bytes, well under the 1 MiB past which a
        // sound streams, so this file is decoded whole and later plays can start from the cache.
        longSound = folder.wave("long.wav", LoopbackAudio::kRate, 2, 100000);
        ASSERT_TRUE(AudioEngine::lazyInit());
    }
    void TearDown() override
    {
        // The engine is ended while the fixture still exists, because the finish callbacks hold a
        // pointer to it. The instance limit is put back to 32 since GlobalInstanceLimit leaves it
        // at 1.
        AudioEngine::uncacheAll();
        AudioEngine::end();
        AudioEngine::setMaxAudioInstance(32);
    }

    // Passes the engine's full update interval as the elapsed time, so that its scheduled update
    // comes due without waiting for real time. Finish and preload callbacks are expected from
    // inside this call, on the test's thread.
    static void frame() { kite::Director::getInstance()->getScheduler()->update(AudioEngineImpl::kUpdateInterval); }

    // Frames until the id plays (its file decoded on the pool).
    static bool waitPlaying(int id)
    {
        // Ends on any state other than initial, so a file that fails to decode returns false at
        // once instead of using up the 2000 tries. The sleep gives the pool real time; the frames
        // alone would give it none.
        for (int i = 0; i < 2000 && AudioEngine::getState(id) == AudioEngine::AudioInstanceInitial; ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return AudioEngine::getState(id) == AudioEngine::AudioInstancePlaying;
    }

    // A refused play is passed on as INVALID_AUDIO_ID without a failure here, so that tests of the
    // limits can judge it themselves. An id that was given must reach the playing state.
    int playAndWait(const std::string& path, bool loop = false, const AudioProfile* profile = nullptr)
    {
        int id = AudioEngine::play2d(path, loop, 1.0f, profile);
        EXPECT_TRUE(id == AudioEngine::INVALID_AUDIO_ID || waitPlaying(id));
        return id;
    }

    // The callback writes into this fixture. Tests set it after the id plays or while it still
    // decodes, and both work because the finish is reported from a later frame().
    void recordFinish(int id)
    {
        AudioEngine::setFinishCallback(id, [this](int audioID, const std::string& path) { finished[audioID] = path; });
    }

    // Mixes until the short sounds are over, then runs the engine's update.
    void playOut()
    {
        // A fifth of a second is 8820 frames, twice the 4410 of the short sound, so a single play
        // of it is over while the long sound has most of its length left.
        audio.render(LoopbackAudio::kRate / 5);
        frame();
        frame();
    }

    static std::string logOf(const std::function<void()>& action)
    {
        // googletest allows one capture at a time, so calls must not be nested. A failure message
        // printed inside the action lands in the returned text, though the failure itself still
        // counts.
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }

    // Constructed before SetUp starts the engine and destroyed after TearDown has ended it, so the
    // engine's whole run lies within its lifetime.
    LoopbackAudio audio;
    SoundFolder folder;
    std::string shortSound;
    std::string longSound;
    Finished finished;
};

TEST_F(AudioEngineTest, DecodedFileStartsInsidePlay2d)
{
    int first = AudioEngine::play2d(longSound, false, 0.5f);
    ASSERT_NE(first, AudioEngine::INVALID_AUDIO_ID);
    // The decoding runs on the pool: the id waits in state initial.
    EXPECT_EQ(AudioEngine::getState(first), AudioEngine::AudioInstanceInitial);
    EXPECT_EQ(AudioEngine::getDuration(first), AudioEngine::TIME_UNKNOWN);
    AudioEngine::pause(first); // does nothing before the start
    EXPECT_EQ(AudioEngine::getState(first), AudioEngine::AudioInstanceInitial);
    ASSERT_TRUE(waitPlaying(first));
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(first), 100000.0f / LoopbackAudio::kRate);

    // The file is in the cache by now, so this play is expected to be playing on return, with no
    // frame() in between.
    int second = AudioEngine::play2d(longSound);
    EXPECT_EQ(AudioEngine::getState(second), AudioEngine::AudioInstancePlaying);
    EXPECT_GT(audio.render(4410), 0.1f);

    AudioEngine::pause(second);
    EXPECT_EQ(AudioEngine::getState(second), AudioEngine::AudioInstancePaused);
    AudioEngine::resume(second);
    EXPECT_EQ(AudioEngine::getState(second), AudioEngine::AudioInstancePlaying);
    // The position is read back with no mixing in between, so it should still be the one just set;
    // 1.0 s lies inside the 2.27 s of the file.
    EXPECT_TRUE(AudioEngine::setCurrentTime(second, 1.0f));
    EXPECT_NEAR(AudioEngine::getCurrentTime(second), 1.0f, 0.01f);
}

TEST_F(AudioEngineTest, TwoPlaysBeforeTheDecodingShareOneCacheAndBothStart)
{
    // The second play comes while the first may still be decoding, so both ids have to be started
    // by the same decoding when it ends.
    int a = AudioEngine::play2d(longSound);
    int b = AudioEngine::play2d(longSound);
    ASSERT_TRUE(waitPlaying(a));
    ASSERT_TRUE(waitPlaying(b));
    // One sine alone peaks at 16000 / 32768, about 0.49, so a level above 0.6 needs both ids
    // sounding together.
    EXPECT_GT(audio.render(4410), 0.6f); // two sines of 0.49 in phase
}

TEST_F(AudioEngineTest, VolumeAndLoopAreStoredClamped)
{
    int id = playAndWait(longSound);
    AudioEngine::setVolume(id, 2.0f);
    EXPECT_EQ(AudioEngine::getVolume(id), 1.0f);
    AudioEngine::setVolume(id, 0.0f);
    // The level of this first mix after the change is not judged; the silence is measured on the
    // next 1024 frames.
    audio.render(1024);
    EXPECT_LT(audio.render(1024), 0.001f);
    AudioEngine::setLoop(id, true);
    EXPECT_TRUE(AudioEngine::isLoop(id));

    // An unknown id gives false or 0 and a line in the log, so callers can't tell it from a real
    // id that is silent or not looped by the value alone.
    std::string log = logOf([] {
        EXPECT_FALSE(AudioEngine::isLoop(12345678));
        EXPECT_EQ(AudioEngine::getVolume(12345678), 0.0f);
    });
    EXPECT_NE(log.find("AudioEngine::isLoop-->The audio instance 12345678 is non-existent"), std::string::npos);
    EXPECT_NE(log.find("AudioEngine::getVolume-->The audio instance 12345678 is non-existent"), std::string::npos);
}

TEST_F(AudioEngineTest, FinishCallbackComesAtTheNextUpdateAndTheIdGoes)
{
    int id = playAndWait(shortSound);
    recordFinish(id);
    int looped = playAndWait(shortSound, true);
    recordFinish(looped);
    playOut();
    // The looped sound has a callback too and has gone past its end twice in the same mix, so the
    // exact comparison also shows that looping does not report a finish.
    EXPECT_EQ(finished, (Finished {{id, shortSound}}));
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioInstanceError);
    EXPECT_EQ(AudioEngine::getState(looped), AudioEngine::AudioInstancePlaying);
}

TEST_F(AudioEngineTest, BadFilesGiveMinusOneOrAFinishedId)
{
    // A file that does not exist is refused inside play2d. The three below exist, so they get an
    // id, and their failure shows later, when the pool has tried to decode them.
    EXPECT_EQ(AudioEngine::play2d(folder.path() + "/missing.wav"), AudioEngine::INVALID_AUDIO_ID);
    for (const char* name : {"sine_16_3ch.wav", "not_audio.mp3", "data_past_end.wav"}) {
        SCOPED_TRACE(name);
        std::string path = audioFixture(name);
        int id = AudioEngine::play2d(path);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        recordFinish(id);
        for (int i = 0; i < 2000 && finished.count(id) == 0; ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // If no callback came within the tries, the lookup inserts an empty path and the
        // comparison fails.
        EXPECT_EQ(finished[id], path);
        EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioInstanceError);
        // The failed cache is gone: a new play decodes again and fails again.
        int again = AudioEngine::play2d(path);
        EXPECT_GT(again, id);
        AudioEngine::stop(again);
    }
}

TEST_F(AudioEngineTest, PreloadReportsOnTheMainThread)
{
    std::map<std::string, bool> results;
    std::thread::id mainThread = std::this_thread::get_id();
    // Gives each file a callback that stores its result under its own key. The callbacks refer to
    // locals of this test, so the loop below waits for both before going on.
    auto record = [&](const std::string& path) {
        return [&results, &mainThread, path](bool ok) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            results[path] = ok;
        };
    };
    std::string bad = audioFixture("sine_16_3ch.wav");
    EXPECT_FALSE(AudioEngine::preload(folder.path() + "/missing.wav", record("missing")));
    ASSERT_TRUE(AudioEngine::preload(longSound, record(longSound)));
    ASSERT_TRUE(AudioEngine::preload(bad, record(bad)));
    for (int i = 0; i < 2000 && results.size() < 2; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The missing file has no entry here: preload returned false for it and its callback is
    // expected not to run.
    EXPECT_EQ(results, (std::map<std::string, bool> {{longSound, true}, {bad, false}}));
    // Preloaded: the play starts at once.
    EXPECT_EQ(AudioEngine::getState(AudioEngine::play2d(longSound)), AudioEngine::AudioInstancePlaying);
    // A later preload of a decoded file answers at once.
    results.clear();
    // The result is read right after the call with no frame() between, so the callback has to run
    // inside preload.
    AudioEngine::preload(longSound, record(longSound));
    EXPECT_EQ(results[longSound], true);
}

TEST_F(AudioEngineTest, StopBeforeTheDecodingEndsMeansNoCallback)
{
    int id = AudioEngine::play2d(longSound);
    recordFinish(id);
    AudioEngine::stop(id);
    // Both ids wait on the same file, so once this one plays, the decoding that the stopped id was
    // waiting for is over, and the frames below would deliver a late callback.
    int other = playAndWait(longSound); // the decoding has ended now
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioInstanceError);
    EXPECT_EQ(AudioEngine::getState(other), AudioEngine::AudioInstancePlaying);
}

TEST_F(AudioEngineTest, IdsAreNeverReused)
{
    std::vector<int> ids;
    ids.push_back(playAndWait(shortSound));
    AudioEngine::stop(ids.back());
    ids.push_back(playAndWait(shortSound));
    AudioEngine::uncache(shortSound);
    ids.push_back(playAndWait(shortSound));
    AudioEngine::stopAll();
    ids.push_back(playAndWait(shortSound));
    // The next play comes without a lazyInit() from the test, so play2d has to start the engine
    // again, and the id count must carry on across the restart.
    AudioEngine::end();
    ids.push_back(playAndWait(shortSound));
    for (size_t i = 1; i < ids.size(); ++i) {
        EXPECT_GT(ids[i], ids[i - 1]);
    }
}

TEST_F(AudioEngineTest, UncacheWhilePlayingStopsItsIds)
{
    int id = playAndWait(longSound);
    int other = playAndWait(shortSound, true);
    recordFinish(id);
    // Uncaching stops the ids of this file as stop() does: at once and without a finish callback.
    // Ids of other files go on.
    AudioEngine::uncache(longSound);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioInstanceError);
    EXPECT_EQ(AudioEngine::getState(other), AudioEngine::AudioInstancePlaying);
    frame();
    EXPECT_TRUE(finished.empty());
    int again = playAndWait(longSound);
    EXPECT_EQ(AudioEngine::getState(again), AudioEngine::AudioInstancePlaying);
}

TEST_F(AudioEngineTest, GlobalInstanceLimit)
{
    // The accepted range is 1 to 32. A refused value leaves the limit as it was.
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(0));
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(33));
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), 32);

    std::vector<int> ids;
    for (int i = 0; i < 32; ++i) {
        ids.push_back(playAndWait(longSound, true));
        ASSERT_NE(ids.back(), AudioEngine::INVALID_AUDIO_ID);
    }
    std::string log = logOf([&] { EXPECT_EQ(AudioEngine::play2d(longSound), AudioEngine::INVALID_AUDIO_ID); });
    EXPECT_NE(log.find("Fail to play " + longSound + " cause by limited max instance of AudioEngine"), std::string::npos);
    // Stopping one id frees its place immediately; no frame() is needed before the next play.
    AudioEngine::stop(ids[5]);
    int reused = playAndWait(longSound);
    EXPECT_NE(reused, AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::stopAll();

    EXPECT_TRUE(AudioEngine::setMaxAudioInstance(1));
    EXPECT_NE(playAndWait(longSound), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::play2d(longSound), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioEngineTest, ProfileInstanceLimitIsSharedByName)
{
    AudioProfile first;
    first.name = "ui";
    first.maxInstances = 2;
    // A copy with the same name, not the same object: both plays count against one record named
    // "ui", so a and b fill its two places and the third play is refused.
    AudioProfile second = first;
    int a = playAndWait(shortSound, false, &first);
    int b = playAndWait(longSound, true, &second);
    ASSERT_NE(a, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_NE(b, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getProfile(a), AudioEngine::getProfile("ui"));
    std::string log = logOf([&] { EXPECT_EQ(AudioEngine::play2d(longSound, false, 1, &first), -1); });
    EXPECT_NE(log.find("Fail to play " + longSound + " cause by limited max instance of AudioProfile"), std::string::npos);
    playOut(); // the short one ends
    // Only the looped sound is left of the first two, so this play is the second of two. The wider
    // profile below then makes it the third of five.
    EXPECT_NE(playAndWait(longSound, false, &first), AudioEngine::INVALID_AUDIO_ID);

    // The last play's limits win.
    AudioProfile wider = first;
    wider.maxInstances = 5;
    EXPECT_NE(playAndWait(longSound, false, &wider), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getProfile("ui")->maxInstances, 5u);
    EXPECT_EQ(AudioEngine::getProfile(a), nullptr);
}

TEST_F(AudioEngineTest, ProfileMinimumDelay)
{
    AudioProfile profile;
    profile.name = "steps";
    profile.minDelay = 0.5;
    EXPECT_NE(AudioEngine::play2d(shortSound, false, 1, &profile), -1); // the first never waits
    std::string log = logOf([&] { EXPECT_EQ(AudioEngine::play2d(shortSound, false, 1, &profile), -1); });
    EXPECT_NE(log.find("Fail to play " + shortSound + " cause by limited minimum delay"), std::string::npos);
    // 600 ms is past the 0.5 s delay, whether counted from the accepted play or from the refused
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_NE(AudioEngine::play2d(shortSound, false, 1, &profile), -1);
}

TEST_F(AudioEngineTest, DefaultProfileAppliesToPlaysWithoutOne)
{
    AudioProfile* fallback = AudioEngine::getDefaultProfile();
    ASSERT_NE(fallback, nullptr);
    fallback->maxInstances = 1;
    int id = playAndWait(longSound);
    EXPECT_EQ(AudioEngine::getProfile(id), fallback);
    EXPECT_EQ(AudioEngine::play2d(longSound), AudioEngine::INVALID_AUDIO_ID);
    // Naming the default profile explicitly counts in the same record as naming none, so its
    // single place is still taken.
    EXPECT_EQ(AudioEngine::play2d(longSound, false, 1, fallback), AudioEngine::INVALID_AUDIO_ID);
    // Left in the tables after end, the id no longer refers to the record.
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getProfile(id), nullptr);
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioInstanceError);
}

TEST_F(AudioEngineTest, StreamedFilePlaysThroughTheEngine)
{
    // 270000 stereo frames are 1080000 bytes, just past 1 MiB (1048576), so this file is streamed.
    // It lasts about 6.1 s.
    std::string path = folder.wave("stream.wav", LoopbackAudio::kRate, 2, 270000);
    int id = playAndWait(path);
    recordFinish(id);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), 270000.0f / LoopbackAudio::kRate);
    EXPECT_GT(audio.render(2205), 0.1f);
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 100.0f));
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.0f));
    AudioEngine::stop(id);
    EXPECT_TRUE(finished.empty());
}

// A busy machine can keep the streaming thread off the processor until the
// mixer has taken every queued block: the source stops, and the stream must
// go on once refilled, not end there.
TEST_F(AudioEngineTest, AStreamThatRunsDryPlaysOnOnceRefilled)
{
    std::string path = folder.wave("stream.wav", LoopbackAudio::kRate, 2, 270000);
    int id = playAndWait(path);
    recordFinish(id);
    audio.render(2 * LoopbackAudio::kRate); // two seconds at once: more than the queue holds
    // Runs the engine's update while the source may have stopped for want of data, the moment at
    // which a stream could be mistaken for a finished one.
    frame();
    EXPECT_TRUE(finished.empty());
    bool soundAgain = false;
    for (int i = 0; i < 500 && !soundAgain; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Each try mixes 10 ms after a 2 ms pause, and the loop ends at the first sound. The file
        // has about 4 s left after the first two, so silence here would not be its proper end.
        soundAgain = audio.render(441) > 0.1f;
    }
    EXPECT_TRUE(soundAgain);
    frame();
    EXPECT_TRUE(finished.empty());
    AudioEngine::stop(id);
}

// A busy machine's mixer can take a long stretch at once: a stream keeps a
// second queued, so that the music sounds right through such a mix.
TEST_F(AudioEngineTest, AStreamSoundsThroughALongMixAtOnce)
{
    std::string path = folder.wave("stream.wav", LoopbackAudio::kRate, 2, 270000);
    int id = playAndWait(path);
    ALuint source = AudioEngineTestAccess::impl()->sourceOf(id);
    ASSERT_NE(source, 0u);
    // The streaming thread queues the blocks past the cache's as it starts.
    ALint queued = 0;
    // The wait is bounded: if the queue isn't full after 2 s the test goes on, and the mix below
    // shows whether enough was queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (queued < kite::experimental::AudioPlayer::kQueuedBlocks && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    }
    // 0.9 s is 39690 frames, a little under the second that is kept queued, and at least 97 in 100
    // of them must sound. Nothing can be refilled by counting on pauses here, as the stretch is
    // mixed in one go.
    const int frames = LoopbackAudio::kRate * 9 / 10;
    EXPECT_GT(audio.sounding(frames), frames * 97 / 100);
    AudioEngine::stop(id);
}

// AAC, as phone games ship their sounds: a short effect decoded whole and
// music long enough to stream (past 1 MiB of PCM at 96 kHz), each with its
// exact length, sounding that long in the mix and finished with its path.
#if defined(__SANITIZE_THREAD__)
constexpr bool kAacMixUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Clang tells of ThreadSanitizer through __has_feature and GCC through the macro above. The test
// is nested because a compiler without __has_feature could not parse it in the same condition.
constexpr bool kAacMixUnderThreadSanitizer = true;
#else
constexpr bool kAacMixUnderThreadSanitizer = false;
#endif
#else
constexpr bool kAacMixUnderThreadSanitizer = false;
#endif

TEST_F(AudioEngineTest, AacEffectsAndStreamedMusicPlayTheirLengthAndFinish)
{
    struct Case
    {
        const char* name;
        int rate;
        int channels;
        double seconds;
    };
    // The effect is 11025 mono frames, about 22 KB, and is decoded whole. Each music file is
    // 288000 stereo frames, 1152000 bytes, and so is streamed.
    const Case cases[] = {{"effect.m4a", 44100, 1, 0.25}, {"music.caf", 96000, 2, 3.0}, {"music.mp4", 96000, 2, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kite::test::TestSound sound;
        sound.path = folder.path() + "/" + c.name;
        sound.rate = c.rate;
        sound.channels = c.channels;
        sound.seconds = c.seconds;
        ASSERT_EQ(kite::test::writeTestSound(sound), "");
        const int id = playAndWait(sound.path);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        recordFinish(id);
        EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), float(c.seconds));
        // Mixed a little faster than it plays: the streaming thread keeps up.
        // Under ThreadSanitizer the engine's threads run many times slower
        // than the mix asks, so there the lengths are left to the other trees.
        uint64_t sounding = 0;
        // Each step mixes 2205 frames, 50 ms, so 3 s of music need about 60 steps; 400 steps, or
        // 20 s of sound, bound the wait if no finish comes.
        for (int step = 0; step < 400 && finished.count(id) == 0; ++step) {
            sounding += uint64_t(audio.soundingFrames(2205, 0.05f));
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(finished.count(id), 1u);
        EXPECT_EQ(finished[id], sound.path);
        // The frames are counted in the mix, so they are divided by the mix's rate and not by the
        // file's 96000. The 0.03 s allowed are 1323 frames.
        if (!kAacMixUnderThreadSanitizer)
            EXPECT_NEAR(double(sounding) / LoopbackAudio::kRate, c.seconds, 0.03);
    }
}

TEST(AudioEngineThreadPoolTest, GrowsForABurstAndKeepsItsThreads)
{
    AudioEngineThreadPool pool;
    EXPECT_EQ(pool.workerCount(), 6);
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    std::atomic<int> ran {0};
    // Holds its worker until release is set, so no thread can become free while the burst is being
    // queued.
    auto blocked = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return release; });
        ++ran;
    };
    // Six tasks occupy the six starting threads, and the seventh finds none free, so the pool has
    // to add one.
    for (int i = 0; i < 7; ++i) {
        pool.addTask(blocked);
    }
    EXPECT_EQ(pool.workerCount(), 7);
    {
        // Set under the mutex so that a worker between checking release and going to sleep can't
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    wake.notify_all();
    for (int i = 0; i < 5000 && ran < 7; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ran, 7);
    EXPECT_EQ(pool.workerCount(), 7);
    // Tasks still queued when the pool stops are dropped, never run later.
    for (int i = 0; i < 20; ++i) {
        pool.addTask([&] { ++ran; });
    }
    // Called explicitly while the locals that the tasks refer to still exist: they are declared
    // after the pool and so are destroyed before it. The count read next must then stay the same.
    pool.destroy();
    int after = ran;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ran, after);
    // Seven from the burst and at most twenty from the second batch; how many of those ran before
    // the stop depends on timing.
    EXPECT_LE(ran, 27);
}

} // namespace
