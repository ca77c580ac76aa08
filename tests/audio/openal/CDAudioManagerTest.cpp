/*
 * Exercises the shared audio manager with its sound engine on a loopback device: music, muting,
 * interruptions, resigning and the ids of effect buffers. Tests play the system's part by changing
 * the audio session or posting application notices. Rendering moves the sound forward and the
 * scheduler moves the timers, so most waiting is simulated. Manager, mode, scheduler pointer and
 * session are shared by the whole process; mode and session state are set before a manager is
 * built, and a change of mode takes a new manager.
 */
#include "kite/audio/openal/CDAudioManager.h"

#include "tests/audio/AudioTestSupport.h"
#include "kite/audio/CDAudioSession.h"
#include "kite/audio/openal/CDBufferManager.h"
#include "kite/audio/openal/CDLongAudioSource.h"
#include "kite/audio/CDNotificationCenter.h"
#include "kite/audio/openal/CDSoundEngine.h"
#include "kite/base/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

using namespace kite;
using kite::test::audioFixture;
using kite::test::LoopbackAudio;

namespace {

class CDAudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(audio.available());
        CDAudioSession::sharedInstance()->reset();
        CDAudioManager::setScheduler(&scheduler);
    }
    // The manager goes first, because it may still have a timer in the scheduler. The shared
    // pointer is cleared next, as the scheduler is a member of the fixture and dies with it.
    void TearDown() override
    {
        CDAudioManager::end();
        CDAudioManager::setScheduler(nullptr);
        CDAudioSession::sharedInstance()->reset();
    }

    // Ends the current manager so that the next one is built in the given mode. Pointers from an
    // earlier call, also those to its sound engine or music channel, are invalid afterwards.
    CDAudioManager* manager(int mode)
    {
        CDAudioManager::end();
        CDAudioManager::configure(mode);
        return CDAudioManager::sharedManager();
    }

    // The first frames are thrown away, so that what is measured lies wholly after the last
    // change.
    float settled()
    {
        audio.render(1024);
        return audio.render(4410);
    }

    LoopbackAudio audio;
    Scheduler scheduler;
};

} // namespace

TEST_F(CDAudioManagerTest, ModesChooseCategoryAndMusic)
{
    struct Case
    {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    };
    // Other audio decides the outcome in CDModeMusicUnlessOtherAudio, as its two rows show: the
    // music gives way and the category turns ambient. The number 9 matches none of the modes and
    // is treated like effects only.
    const Case cases[] = {
        {CDModeEffectsOnly, false, CDAudioSessionCategoryAmbient, false},
        {CDModeEffectsAndMusic, true, CDAudioSessionCategorySoloAmbient, true},
        {CDModeMusicUnlessOtherAudio, false, CDAudioSessionCategorySoloAmbient, true},
        {CDModeMusicUnlessOtherAudio, true, CDAudioSessionCategoryAmbient, false},
        {CDModeMediaPlayback, true, CDAudioSessionCategoryPlayback, true},
        {CDModePlayAndRecord, false, CDAudioSessionCategoryPlayAndRecord, true},
        {9, true, CDAudioSessionCategoryAmbient, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " other audio " << c.otherAudio);
        // Set before the manager is built, which is when the category is chosen.
        CDAudioSession::sharedInstance()->setOtherAudioIsPlaying(c.otherAudio);
        CDAudioManager* m = manager(c.mode);
        EXPECT_EQ(CDAudioSession::sharedInstance()->category(), c.category);
        EXPECT_EQ(m->willPlayBackgroundMusic(), c.music);
        EXPECT_FALSE(CDAudioSession::sharedInstance()->active()); // not activated by the manager's making
    }
    CDAudioSession::sharedInstance()->setAudioRoute("");
    EXPECT_TRUE(CDAudioManager::sharedManager()->isDeviceMuted());
}

TEST_F(CDAudioManagerTest, MusicPlaysLoopsAndStops)
{
    CDAudioManager* m = manager(CDModeEffectsAndMusic);
    std::string music = audioFixture("sine_16_mono.wav");
    m->playBackgroundMusic(music, false);
    EXPECT_EQ(m->backgroundMusic()->numberOfLoops(), 0);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_GT(settled(), 0.1f);
    // The same file again, now looped: 0 loops means it plays once, -1 that it repeats without
    // end.
    m->playBackgroundMusic(music, true);
    EXPECT_EQ(m->backgroundMusic()->numberOfLoops(), -1);
    m->pauseBackgroundMusic();
    EXPECT_EQ(settled(), 0.0f);
    m->resumeBackgroundMusic();
    EXPECT_GT(settled(), 0.1f);
    m->stopBackgroundMusic();
    m->resumeBackgroundMusic(); // stopped, not paused
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(settled(), 0.0f);
    // A file that cannot be played leaves the channel without a player.
    m->playBackgroundMusic(audioFixture("not_audio.mp3"), true);
    EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // With no player in the channel, pause and rewind must do nothing rather than reach through a
    // null pointer.
    m->pauseBackgroundMusic();
    m->rewindBackgroundMusic();
    m->playBackgroundMusic("", true);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, MutedOrMusicOffLoadsWithoutPlaying)
{
    std::string music = audioFixture("sine_16_mono.wav");
    CDAudioSession::sharedInstance()->setOtherAudioIsPlaying(true);
    CDAudioManager* m = manager(CDModeMusicUnlessOtherAudio);
    // The mode keeps the music from starting, but the file is loaded all the same, so the channel
    // has a player that is not playing.
    m->playBackgroundMusic(music, true);
    EXPECT_NE(m->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // Loading the loaded file again restarts it at once, even here.
    m->playBackgroundMusic(music, true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());

    CDAudioSession::sharedInstance()->setOtherAudioIsPlaying(false);
    m = manager(CDModeEffectsAndMusic);
    m->setMute(true);
    m->playBackgroundMusic(music, true);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // Music that was held back by the mute does not count as paused, so this pair must not start
    // it.
    m->pauseBackgroundMusic();
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // The restart of the same file plays, but a muted channel stays silent.
    m->playBackgroundMusic(music, true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(settled(), 0.0f);
    // The music has been running silently since the restart, so lifting the mute is enough to hear
    // it.
    m->setMute(false);
    EXPECT_GT(settled(), 0.1f);
}

TEST_F(CDAudioManagerTest, VolumeMuteAndEnable)
{
    CDAudioManager* m = manager(CDModeEffectsAndMusic);
    CDLongAudioSource* music = m->backgroundMusic();
    m->playBackgroundMusic(audioFixture("sine_16_mono.wav"), true);
    // The later levels are compared with this one, which keeps the checks free of the fixture's
    // own loudness.
    float full = settled();
    music->setVolume(0.5f);
    EXPECT_NEAR(settled(), full / 2, full * 0.1f);
    m->setMute(true);
    EXPECT_TRUE(m->soundEngine()->mute());
    EXPECT_EQ(settled(), 0.0f);
    // The new volume must show only after the mute is lifted: a quarter of the full level, not the
    // half set before.
    music->setVolume(0.25f); // stored while muted
    EXPECT_EQ(settled(), 0.0f);
    m->setMute(false);
    EXPECT_NEAR(settled(), full / 4, full * 0.1f);
    // Disabling does more than mute: it stops the music, puts it back to the start and makes
    // play() fail until the manager is enabled again.
    m->setEnabled(false);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(m->soundEngine()->enabled());
    EXPECT_EQ(music->audioSourcePlayer()->currentTime(), 0.0);
    EXPECT_FALSE(music->play());
    m->setEnabled(true);
    EXPECT_TRUE(music->play());
}

TEST_F(CDAudioManagerTest, InterruptionRetriesActivationWithoutSleeping)
{
    struct Case
    {
        int failures;
        int ticksUntilRestored;
        int attempts;
    };
    // One attempt is made as the interruption ends, then one per tick. With 3 failures the
    // attempts 1 to 3 fail and the fourth, at tick 3, succeeds. With 20 failures the manager stops
    // after 1 + 10 = 11 attempts.
    const Case cases[] = {
        {0, 0, 1},
        {3, 3, 4},
        {20, 10, 11}, // gives up after 10 retries and restores the context anyway
    };
    CDAudioManager* m = manager(CDModeEffectsAndMusic);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.failures << " failures");
        CDAudioSession* session = CDAudioSession::sharedInstance();
        // Brings the count of attempts back to zero, as the cases share one session and one
        // manager.
        session->reset();
        session->beginInterruption();
        EXPECT_TRUE(m->interrupted());
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
        session->setActivationFailures(c.failures);
        auto before = std::chrono::steady_clock::now();
        session->endInterruption();
        // Time on the real clock: retries done by sleeping inside endInterruption would hold up
        // the caller.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
        // The interruption counts as over at once, even while the context is still missing and
        // retries are pending.
        EXPECT_FALSE(m->interrupted());
        scheduler.update(0); // a timer's clock starts at the frame after it is scheduled
        int ticks = 0;
        // The context coming back is the sign that the retries are done. The limit of 20 lies
        // above the 10 retries, so a manager that retries too often shows up as a wrong count and
        // not as a hang.
        while (!alcGetCurrentContext() && ticks < 20) {
            scheduler.update(CDAudioManager::kActivationRetryInterval);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticksUntilRestored);
        EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
        EXPECT_EQ(session->activationAttempts(), c.attempts);
        EXPECT_FALSE(m->retryingActivation());
        scheduler.update(CDAudioManager::kActivationRetryInterval);
        EXPECT_EQ(session->activationAttempts(), c.attempts); // nothing left scheduled
    }
}

TEST_F(CDAudioManagerTest, RetriesKeepTheirSchedulerAliveUntilTheManagerGoes)
{
    // The scheduler's owner lets go of it while the activation retries run.
    auto* owned = new Scheduler();
    CDAudioManager::setScheduler(owned);
    CDAudioManager* m = manager(CDModeEffectsAndMusic);
    CDAudioSession* session = CDAudioSession::sharedInstance();
    session->beginInterruption();
    // Far more failures than the manager has retries, so its timer is sure to be pending when the
    // scheduler is let go.
    session->setActivationFailures(100);
    session->endInterruption();
    EXPECT_TRUE(m->retryingActivation());
    CDAudioManager::setScheduler(&scheduler);
    // Gives up the test's own reference. From here the scheduler lives on through the reference
    // held on the manager's side.
    owned->release();
    CDAudioManager::end(); // unschedules from the scheduler it holds
    // There is no value to compare: the test passes if end() gets through without touching a
    // destroyed scheduler.
    SUCCEED();
}

TEST_F(CDAudioManagerTest, BadContextNoticeResumesAnInterruptedManager)
{
    CDAudioManager* m = manager(CDModeEffectsAndMusic);
    CDSoundEngine* engine = m->soundEngine();
    // Loaded while the context is still current, so the failed play below is due to the missing
    // context and not to an empty buffer.
    ASSERT_TRUE(engine->loadBuffer(0, audioFixture("sine_8_mono.wav")));
    m->audioSessionInterrupted();
    // Playing without a context posts the notice; the manager restores it.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), CDNoSourceSentinel);
    EXPECT_FALSE(m->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    // The sound that failed is not started later by itself; the caller has to play it again. The
    // buffer loaded before the interruption is still usable.
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), CDNoSourceSentinel);
}

TEST_F(CDAudioManagerTest, AsynchronousInitialisation)
{
    CDAudioManager::end();
    // Atomic because the notice may be posted from a thread other than the test's.
    std::atomic<int> posts {0};
    CDNotificationCenter::defaultCenter()->addObserver(this, kCDN_AudioManagerInitialised, [&]() { ++posts; });
    // The state belongs to the process and outlasts end(), so the block below runs only if no
    // earlier test has built a manager.
    int stateBefore = CDAudioManager::sharedManagerState();
    CDAudioManager::initAsynchronously(CDModeEffectsOnly);
    if (stateBefore == kAMStateUninitialised) {
        // The main thread waits for the manager being built.
        CDAudioManager* m = CDAudioManager::sharedManager();
        EXPECT_EQ(m->mode(), CDModeEffectsOnly);
        // By the time sharedManager() returns, the notice has gone out, and exactly once.
        EXPECT_EQ(posts.load(), 1);
    }
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateInitialised);
    // Once initialised, the asynchronous form does nothing; after end the
    // state stays and the next use builds a new manager.
    CDAudioManager::end();
    CDAudioManager::initAsynchronously(CDModeEffectsAndMusic);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateInitialised);
    // The mode given to the ignored asynchronous call cannot be relied on, so it is configured
    // before the next manager is built.
    CDAudioManager::configure(CDModeEffectsAndMusic);
    EXPECT_EQ(CDAudioManager::sharedManager()->mode(), CDModeEffectsAndMusic);
    // The listener refers to the local counter, so it is removed before the counter goes out of
    // scope.
    CDNotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(CDAudioManagerTest, StopAndResumeAcrossResigning)
{
    CDAudioManager* m = manager(CDModeEffectsAndMusic);
    m->setResignBehavior(CDResignStopAndResume, true);
    m->playBackgroundMusic(audioFixture("sine_16_mono.wav"), true);
    // 22050 frames are 0.5 s at 44100 Hz, the position expected both when the music is stopped and
    // when it comes back.
    audio.render(22050);
    CDNotificationCenter::defaultCenter()->postNotification("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(m->backgroundMusic()->systemPaused);
    EXPECT_NEAR(m->backgroundMusic()->systemPauseLocation, 0.5, 0.05);
    // While the application is inactive the session is ambient; becoming active brings back the
    // category of the mode.
    EXPECT_EQ(CDAudioSession::sharedInstance()->category(), CDAudioSessionCategoryAmbient);
    CDNotificationCenter::defaultCenter()->postNotification("UIApplicationDidBecomeActiveNotification");
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(m->backgroundMusic()->systemPaused);
    // The music goes on from the stored position instead of starting over.
    EXPECT_NEAR(m->backgroundMusic()->audioSourcePlayer()->currentTime(), 0.5, 0.05);
    EXPECT_EQ(CDAudioSession::sharedInstance()->category(), CDAudioSessionCategorySoloAmbient);
    CDNotificationCenter::defaultCenter()->postNotification("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, CompletionListenerHearsTheEnd)
{
    CDAudioManager* m = manager(CDModeEffectsAndMusic);
    int finished = 0;
    m->setBackgroundMusicCompletionListener([&]() { ++finished; });
    m->playBackgroundMusic(audioFixture("sine_8_mono.wav"), false); // 0.1 s
    m->update(0);
    EXPECT_EQ(finished, 0);
    // 0.2 s at 44100 Hz, well past the 0.1 s of the music.
    audio.render(8820);
    m->update(0);
    // The second update finds the music already reported, so the count must stay at one.
    m->update(0);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, BufferManagerGivesIdsOnceAndReusesThem)
{
    CDSoundEngine* engine = manager(CDModeEffectsOnly)->soundEngine();
    // A local, so it is gone before TearDown ends the manager that owns the sound engine it uses.
    CDBufferManager buffers(engine);
    std::string a = audioFixture("sine_8_mono.wav");
    std::string b = audioFixture("sine_8_stereo.wav");
    std::string bad = audioFixture("sine_24_mono.wav");
    // With false the call only looks the file up and gives -1 if it is not loaded; with true it
    // loads the file when needed.
    EXPECT_EQ(buffers.bufferForFile(a, false), -1);
    EXPECT_EQ(buffers.bufferForFile(a, true), 0);
    EXPECT_EQ(buffers.bufferForFile(a, true), 0);
    // A file that fails gives -1 and its id back.
    EXPECT_EQ(buffers.bufferForFile(bad, true), -1);
    // Id 1 and not 2: the file that failed just before had taken 1 and handed it back.
    EXPECT_EQ(buffers.bufferForFile(b, true), 1);
    // Releasing unloads the sound from the engine as well, and its id 0 becomes free for the next
    // file.
    buffers.releaseBufferForFile(a);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(buffers.bufferForFile(a, false), -1);
    buffers.releaseBufferForFile(a); // not loaded: nothing
    // Two failures in a row must not use up or duplicate the free id: the good file still gets 0
    // afterwards.
    EXPECT_EQ(buffers.bufferForFile(bad, true), -1);
    EXPECT_EQ(buffers.bufferForFile(bad, true), -1);
    EXPECT_EQ(buffers.bufferForFile(a, true), 0);
    // A failed file leaves no entry behind that a later lookup could find.
    EXPECT_EQ(buffers.bufferForFile(bad, false), -1);
}
