// The life-cycle hooks reach the simple audio engine: music paused in the
// background, resumed in the foreground, the engine ended at exit.

#include <gtest/gtest.h>

#include "tests/audio/AudioTestSupport.h"
#include "kite/audio/openal/CDAudioManager.h"
#include "kite/audio/CDAudioSession.h"
#include "kite/audio/SimpleAudioEngine.h"
#include "app/startup/LifecycleHooks.h"

namespace kite {
namespace test {

TEST(LifecycleHooks, PauseResumeAndEndTheBackgroundMusic)
{
    LoopbackAudio audio;
    ASSERT_TRUE(audio.available());
    CDAudioSession::sharedInstance()->reset();
    CDAudioManager::configure(CDModeEffectsAndMusic);
    KiteSound::SimpleAudioEngine* engine = KiteSound::SimpleAudioEngine::getInstance();
    engine->playBackgroundMusic(audioFixture("sine_16_mono.wav").c_str(), true);
    ASSERT_TRUE(engine->isBackgroundMusicPlaying());

    LifecycleHooks::pauseBackgroundMusic();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    audio.render(1024);
    EXPECT_EQ(audio.render(4410), 0.0f);
    LifecycleHooks::resumeBackgroundMusic();
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    EXPECT_GT(audio.render(4410), 0.1f);

    // At exit: the engine, its manager and its device go; a later use
    // builds them anew, with nothing playing.
    LifecycleHooks::endAudio();
    EXPECT_FALSE(KiteSound::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    KiteSound::SimpleAudioEngine::end();
    CDAudioSession::sharedInstance()->reset();
}

} // namespace test
} // namespace kite
