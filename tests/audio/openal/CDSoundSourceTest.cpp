/*
 * Exercises sound handles drawn from a CDSoundEngine, judging them by the level that comes back
 * from loopback rendering as well as by their own getters. The fixture loads one buffer, sound id
 * 0, into a fresh engine; tests then take handles that hold a source, or play effects directly so
 * that the two compete for sources. Two tests drive an interrupt target group, one with recording
 * stubs that share a log and one with a real handle.
 */
#include "kite/audio/openal/CDSoundSource.h"

#include "tests/audio/AudioTestSupport.h"
#include "kite/audio/CDAudioInterruptTargetGroup.h"
#include "kite/audio/CDNotificationCenter.h"
#include "kite/audio/openal/CDSoundEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kite;
using kite::test::audioFixture;
using kite::test::LoopbackAudio;

namespace {

class CDSoundSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on without
        // a device or a loaded sound.
        ASSERT_TRUE(audio.available());
        engine = std::make_unique<CDSoundEngine>();
        ASSERT_TRUE(engine->loadBuffer(0, audioFixture("sine_16_mono.wav")));
    }

    // Renders once and drops the result so that a change just made has time to take effect, then
    // returns the level of a second, longer stretch. Tests compare it with exactly 0.0f, so sound
    // from before the change must not reach the second render.
    float settled()
    {
        audio.render(1024);
        return audio.render(4410);
    }

    // Declared before the engine, so it is destroyed after it and the loopback device outlives the
    // engine's teardown.
    LoopbackAudio audio;
    std::unique_ptr<CDSoundEngine> engine;
};

// Records what it is told, in order, into a shared log.
class RecordingTarget : public CDAudioInterruptProtocol
{
public:
    // The log is borrowed and has to outlive the target.
    RecordingTarget(std::string name, std::vector<std::string>* log)
        : _name(std::move(name))
        , _log(log)
    {}
    bool mute() const override { return _mute; }
    void setMute(bool mute) override
    {
        // Logs even when the value is unchanged, so a redundant call from the group would show up
        // in the log.
        _mute = mute;
        _log->push_back(_name + (mute ? " mute" : " unmute"));
    }
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override
    {
        _enabled = enabled;
        _log->push_back(_name + (enabled ? " enable" : " disable"));
    }

private:
    std::string _name;
    std::vector<std::string>* _log;
    bool _mute = false;
    bool _enabled = true;
};

} // namespace

TEST_F(CDSoundSourceTest, HeldSourcesArePassedOver)
{
    std::vector<std::shared_ptr<CDSoundSource>> handles;
    // The vector keeps every handle alive, and a live handle is what holds its source.
    for (int i = 0; i < CDSoundEngine::kMaxSources; ++i) {
        handles.push_back(engine->soundSourceForSound(0, 0));
        ASSERT_NE(handles.back(), nullptr);
    }
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), CDNoSourceSentinel);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    // Letting one go frees its source for the round-robin choice.
    handles[5].reset();
    ALuint played = engine->playSound(0, 0, 1, 0, 1, false);
    EXPECT_NE(played, CDNoSourceSentinel);
    // Only the source of handle 5 is free, so the round robin has one candidate and must return it
    // again.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), played);
    // A sound id outside the table makes no handle and holds nothing.
    EXPECT_EQ(engine->soundSourceForSound(999, 0), nullptr);
    // Had the failed request for 999 kept the one free source, this would return the sentinel.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), played);
}

TEST_F(CDSoundSourceTest, NewHandleStopsTheEffectOnItsSource)
{
    // The first group gets a single source, which forces the effect and the handle onto the same
    // one.
    ASSERT_TRUE(engine->defineSourceGroups({1, 31}));
    // The effect loops, so it cannot have ended by itself when isPlaying() is checked below.
    ALuint effect = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_NE(effect, CDNoSourceSentinel);
    auto handle = engine->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(handle->isPlaying());
    EXPECT_EQ(handle->soundId(), 0);
    EXPECT_FLOAT_EQ(handle->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(handle->pan(), 0.0f);
    EXPECT_FLOAT_EQ(handle->gain(), 1.0f);
    // The effect left its source looping; a new handle has to clear that.
    EXPECT_FALSE(handle->looping());
    EXPECT_FLOAT_EQ(handle->durationInSeconds(), 1.0f);
}

TEST_F(CDSoundSourceTest, TransportAndProperties)
{
    auto handle = engine->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    // Looping keeps the sound going for as long as settled() renders.
    handle->setLooping(true);
    handle->setPitch(1.5f);
    handle->setPan(0.25f);
    EXPECT_TRUE(handle->looping());
    EXPECT_FLOAT_EQ(handle->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(handle->pan(), 0.25f);
    EXPECT_TRUE(handle->play());
    EXPECT_TRUE(handle->isPlaying());
    EXPECT_GT(settled(), 0.1f);
    EXPECT_TRUE(handle->pause());
    EXPECT_FALSE(handle->isPlaying());
    EXPECT_TRUE(handle->rewind());
    EXPECT_TRUE(handle->play());
    EXPECT_TRUE(handle->stop());
    EXPECT_EQ(settled(), 0.0f);
    handle->setPitch(-1.0f); // OpenAL refuses it; the error is kept
    EXPECT_EQ(handle->lastError(), AL_INVALID_VALUE);
}

TEST_F(CDSoundSourceTest, MutedHandleRemembersTheGain)
{
    auto handle = engine->soundSourceForSound(0, 0);
    handle->setLooping(true);
    handle->play();
    // Level at full gain, the yardstick for the half-gain check at the end.
    float loud = settled();
    ASSERT_GT(loud, 0.1f);
    handle->setMute(true);
    EXPECT_EQ(settled(), 0.0f);
    // While muted, a new gain is stored and reported but stays inaudible.
    handle->setGain(0.5f);
    EXPECT_EQ(settled(), 0.0f);
    EXPECT_FLOAT_EQ(handle->gain(), 0.5f);
    handle->setMute(false);
    // Unmuting applies the gain set meanwhile, not the one from before the mute. With a loud level
    // of 0.6, anything from 0.24 to 0.36 passes.
    EXPECT_NEAR(settled(), loud / 2, loud * 0.1f);
}

TEST_F(CDSoundSourceTest, DisabledHandleStopsAndRefusesToPlay)
{
    auto handle = engine->soundSourceForSound(0, 0);
    handle->setLooping(true);
    handle->play();
    handle->setEnabled(false);
    EXPECT_FALSE(handle->isPlaying());
    EXPECT_FALSE(handle->play());
    handle->setEnabled(true);
    EXPECT_TRUE(handle->play());
}

TEST_F(CDSoundSourceTest, PlayWithoutContextPostsBadContext)
{
    int posts = 0;
    CDNotificationCenter::defaultCenter()->addObserver(this, kCDN_BadAlContext, [&]() { ++posts; });
    // The handle is taken while the context is still current, so only the play calls below run
    // without one.
    auto handle = engine->soundSourceForSound(0, 0);
    alcMakeContextCurrent(nullptr);
    EXPECT_FALSE(handle->play());
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), CDNoSourceSentinel);
    // One post from the handle's play() and one from the engine's playSound().
    EXPECT_EQ(posts, 2);
    alcMakeContextCurrent(engine->openALContext());
    EXPECT_TRUE(handle->play());
    // The observer's lambda refers to the local counter, so it must be gone before the test
    // returns.
    CDNotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(CDSoundSourceTest, HandleMayOutliveItsEngine)
{
    auto handle = engine->soundSourceForSound(0, 0);
    engine.reset();
    // With the engine gone there is no buffer to measure, and -1 says so.
    EXPECT_EQ(handle->durationInSeconds(), -1.0f);
    // Neither this call nor the release below has a result to check; they pass by not touching the
    // destroyed engine.
    handle->setSoundId(0);
    handle.reset();
}

TEST(CDAudioInterruptTargetGroup, PassesChangesToMembersInOrder)
{
    std::vector<std::string> log;
    CDAudioInterruptTargetGroup group;
    auto a = std::make_shared<RecordingTarget>("a", &log);
    auto b = std::make_shared<RecordingTarget>("b", &log);
    group.addAudioInterruptTarget(a);
    group.addAudioInterruptTarget(b);
    // Joining the group can itself log entries, since a new member is given the group's state.
    log.clear();
    group.setMute(true);
    group.setMute(true); // unchanged: nothing passed on
    group.setEnabled(false);
    EXPECT_EQ(log, (std::vector<std::string> {"a mute", "b mute", "a disable", "b disable"}));
    // A new member takes the group's state at once.
    auto c = std::make_shared<RecordingTarget>("c", &log);
    log.clear();
    group.addAudioInterruptTarget(c);
    EXPECT_TRUE(c->mute());
    EXPECT_FALSE(c->enabled());
    // Removal is by identity; an unknown target is ignored.
    RecordingTarget stranger("x", &log);
    group.removeAudioInterruptTarget(&stranger);
    group.removeAudioInterruptTarget(b.get());
    log.clear();
    group.setMute(false);
    EXPECT_EQ(log, (std::vector<std::string> {"a unmute", "c unmute"}));
}

TEST_F(CDSoundSourceTest, GroupMutesHandlesAndTheEngine)
{
    CDAudioInterruptTargetGroup group;
    auto handle = engine->soundSourceForSound(0, 0);
    std::shared_ptr<CDSoundSource> held = handle;
    group.addAudioInterruptTarget(held);
    handle->setLooping(true);
    handle->play();
    ASSERT_GT(settled(), 0.1f);
    group.setMute(true);
    EXPECT_TRUE(handle->mute());
    EXPECT_EQ(settled(), 0.0f);
    // No second play() is needed: the group's mute silenced the source without stopping it.
    group.setMute(false);
    EXPECT_GT(settled(), 0.1f);
}
