/*
 * Checks the interpolation curves first by themselves, then through the modifiers that apply them
 * to a sound's gain, pan or pitch, the engine's master gain or a long source's volume. The tests
 * call modify() directly with the elapsed fraction, so no timer or wait is involved. Each modifier
 * test reads the result back from its target, and completion may also end playback if the modifier
 * was asked to. Only the engine fader test renders and measures the mix; the others rely on
 * reported state.
 */
#include "kite/audio/CDPropertyModifier.h"

#include "tests/audio/AudioTestSupport.h"
#include "kite/audio/CDFloatInterpolator.h"
#include "kite/audio/openal/CDLongAudioSource.h"
#include "kite/audio/openal/CDLongAudioSourceFader.h"
#include "kite/audio/openal/CDSoundEngine.h"
#include "kite/audio/openal/CDSoundEngineFader.h"
#include "kite/audio/openal/CDSoundSource.h"
#include "kite/audio/openal/CDSoundSourceFader.h"
#include "kite/audio/openal/CDSoundSourcePanner.h"
#include "kite/audio/openal/CDSoundSourcePitchBender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace kite;
using kite::test::audioFixture;
using kite::test::LoopbackAudio;

TEST(CDFloatInterpolator, Curves)
{
    struct Case
    {
        int type;
        float start;
        float end;
        float t;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The S-curve row at 0.25 is 0.25² × (3 − 2 × 0.25) = 0.15625. The rising exponential is
    // 2^(10(t − 1)) − 0.001, which would miss 0 by about 0.00002 at t = 0, so that row demands the
    // exact start. An unknown type gives 0, not the start value, until t reaches 1. NaN must give
    // the end value rather than spread into a gain.
    const Case cases[] = {
        {CDInterpolationLinear, 0, 1, 0.25f, 0.25f},
        {CDInterpolationLinear, 0, 1, 1.2f, 1.0f},
        {CDInterpolationLinear, 2, 4, 0.5f, 3.0f},
        {CDInterpolationSCurve, 0, 1, 0.5f, 0.5f},
        {CDInterpolationSCurve, 0, 1, 0.25f, 0.15625f},
        {CDInterpolationExponential, 0, 1, 0.0f, 0.0f},
        {CDInterpolationExponential, 0, 1, 0.1f, std::pow(2.0f, -9.0f) - 0.001f},
        {CDInterpolationExponential, 1, 0, 0.0f, 1.0f},
        {CDInterpolationExponential, 1, 0, 0.1f, 0.5f},
        {3, 0, 1, 0.0f, 0.0f},
        {3, 5, 1, 0.9f, 0.0f},
        {3, 5, 1, 1.0f, 1.0f}, // t >= 1 gives the end whatever the type
        {CDInterpolationSCurve, 0, 1, nan, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " t " << c.t);
        EXPECT_NEAR(CDFloatInterpolator(c.type, c.start, c.end).interpolate(c.t), c.expected, 1e-6);
    }
}

namespace {

class CDPropertyModifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked before the engine exists, since without the loopback functions the opener has no
        // device to give.
        ASSERT_TRUE(audio.available());
        engine = std::make_shared<CDSoundEngine>();
        ASSERT_TRUE(engine->loadBuffer(0, audioFixture("sine_16_mono.wav")));
        source = engine->soundSourceForSound(0, 0);
        ASSERT_NE(source, nullptr);
    }

    // Declared first because its constructor installs the device opener the engine needs; members
    // are destroyed in reverse, so the source and engine go before the opener is reset.
    LoopbackAudio audio;
    std::shared_ptr<CDSoundEngine> engine;
    std::shared_ptr<CDSoundSource> source;
};

} // namespace

TEST_F(CDPropertyModifierTest, FaderStopsItsSourceWhenComplete)
{
    CDSoundSourceFader fader(source, CDInterpolationLinear, 1.0f, 0.0f);
    fader.setStopTargetWhenComplete(true);
    // Looping leaves the fader as the only thing that can end playback.
    source->setLooping(true);
    source->play();
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    EXPECT_TRUE(source->isPlaying());
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(CDPropertyModifierTest, PannerAndPitchBender)
{
    CDSoundSourcePanner panner(source, CDInterpolationLinear, -1.0f, 1.0f);
    CDSoundSourcePitchBender bender(source, CDInterpolationSCurve, 1.0f, 2.0f);
    source->setLooping(true);
    source->play();
    panner.modify(0.25f);
    // The S-curve gives 0.5 at its midpoint, so the pitch is 1 + 0.5 × (2 − 1) = 1.5.
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    panner.modify(3.0f);
    EXPECT_FLOAT_EQ(source->pan(), 1.0f);
    EXPECT_TRUE(source->isPlaying()); // not asked to stop
}

TEST_F(CDPropertyModifierTest, EngineFaderFadesAudiblyAndStopsAll)
{
    CDSoundEngineFader fader(engine, CDInterpolationLinear, 1.0f, 0.0f);
    fader.setStopTargetWhenComplete(true);
    ALuint effect = engine->playSound(0, 0, 1, 0, 1, true);
    // Discarded, so that the peak is measured once the start of the sound has settled; the same is
    // done after the gain changes.
    audio.render(1024);
    float full = audio.render(4410);
    fader.modify(0.5f);
    audio.render(1024);
    EXPECT_NEAR(audio.render(4410), full / 2, full * 0.1f);
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    // Zero is no source state, so a failed query cannot pass for AL_STOPPED.
    ALint state = 0;
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
}

TEST_F(CDPropertyModifierTest, LongSourceFaderPausesRatherThanStops)
{
    auto music = std::make_shared<CDLongAudioSource>();
    music->load(audioFixture("sine_16_mono.wav"));
    music->play();
    // Ending at 0.2 shows that completion, not silence, triggers the pause.
    CDLongAudioSourceFader fader(music, CDInterpolationLinear, 1.0f, 0.2f);
    fader.setStopTargetWhenComplete(true);
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(music->volume(), 0.2f);
    EXPECT_TRUE(music->paused());
    EXPECT_FALSE(music->stopped());
    music->resume();
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(CDPropertyModifierTest, SettersReachTheCurve)
{
    CDSoundSourceFader fader(source, CDInterpolationLinear, 0.0f, 1.0f);
    fader.setEndValue(0.5f);
    EXPECT_FLOAT_EQ(fader.endValue(), 0.5f);
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.25f);
    fader.setStartValue(0.5f);
    // Both ends are now 0.5, so the 0 expected after the next change can come only from the
    // unknown type.
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    fader.setInterpolationType(3);
    EXPECT_EQ(fader.interpolationType(), 3);
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
}
