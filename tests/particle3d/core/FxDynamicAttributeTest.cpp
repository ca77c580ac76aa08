// Dynamic attributes: the four kinds' formulas, clamping of spline input,
// copies between kinds and clones that own their settings.

#include "kite/base/RandomHelper.h"
#include "kite/particle3d/core/FxDynamicAttributeCurved.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxDynamicAttributeHelper.h"
#include "kite/particle3d/core/FxDynamicAttributeOscillate.h"
#include "kite/particle3d/core/FxDynamicAttributeRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using kite::FxDynamicAttribute;
using kite::FxDynamicAttributeCurved;
using kite::FxDynamicAttributeFixed;
using kite::FxDynamicAttributeOscillate;
using kite::FxDynamicAttributeRandom;

// Each kind of attribute is set up with small numbers whose result can be worked out by hand, then
// read back through getValue. Curves take their points first and need processControlPoints before
// they are read. The last test moves settings between objects with copyAttributesTo and clone, and
// gives back each clone with release.
TEST(FxDynamicAttributeTest, FixedAndHelper)
{
    FxDynamicAttributeFixed fixed;
    EXPECT_EQ(FxDynamicAttribute::FIXED, fixed.getType());
    EXPECT_EQ(0.f, fixed.getValue(3.f));
    fixed.setValue(4.5f);
    // The input plays no part in a fixed value, not even a negative one.
    EXPECT_EQ(4.5f, fixed.getValue(-100.f));
    EXPECT_EQ(4.5f, kite::FxDynamicAttributeHelper::calculate(&fixed, 1.f, 9.f));
    // Without an attribute the helper answers its last argument, 9; with one, as in the line
    // before, that default is ignored.
    EXPECT_EQ(9.f, kite::FxDynamicAttributeHelper::calculate(nullptr, 1.f, 9.f));
}

TEST(FxDynamicAttributeTest, RandomStaysBetweenItsBounds)
{
    // A fixed seed makes the draws repeatable, so the two spread checks at the end cannot fail by
    // chance from run to run.
    kite::RandomHelper::getEngine().seed(71);
    FxDynamicAttributeRandom random;
    EXPECT_EQ(FxDynamicAttribute::RANDOM, random.getType());
    random.setMin(2.f);
    random.setMax(2.f);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(2.f, random.getValue());
    // The bounds are the wrong way round on purpose: min 5 and max 1 must still give values from 1
    // to 5.
    random.setMin(5.f);
    random.setMax(1.f);
    // Each tracker starts at the opposite end of the range, so only real draws can bring low near
    // 1 and high near 5.
    float low = 5.f;
    float high = 1.f;
    for (int i = 0; i < 2000; ++i) {
        const float v = random.getValue(float(i));
        ASSERT_GE(v, 1.f);
        ASSERT_LE(v, 5.f);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // The draws spread over the range.
    EXPECT_LT(low, 1.1f);
    EXPECT_GT(high, 4.9f);
}

TEST(FxDynamicAttributeTest, LinearCurve)
{
    FxDynamicAttributeCurved curve;
    EXPECT_EQ(FxDynamicAttribute::CURVED, curve.getType());
    // A curve without points reads 0 instead of touching an empty list.
    EXPECT_EQ(0.f, curve.getValue(0.5f));
    // Added out of order: processing sorts them.
    curve.addControlPoint(1.f, 10.f);
    curve.addControlPoint(0.f, 0.f);
    curve.processControlPoints();
    EXPECT_EQ(1.f, curve.getRange());
    // The two ends differ: below the first point the line is continued, so -0.5 gives -5, while
    // above the last point its y is held, so 2 gives 10 and not 20.
    const std::pair<float, float> cases[] = {{0.5f, 5.f}, {-0.5f, -5.f}, {2.f, 10.f}, {0.f, 0.f}, {1.f, 10.f}, {0.25f, 2.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.second, curve.getValue(c.first)) << c.first;

    FxDynamicAttributeCurved single;
    single.addControlPoint(3.f, 7.f);
    single.processControlPoints();
    // With one point there is no slope to follow, and its y is the answer on both sides of it.
    for (float x : {-10.f, 3.f, 100.f})
        EXPECT_EQ(7.f, single.getValue(x));

    // Two points of one x at the start: below them, their y, not a division
    // by zero.
    FxDynamicAttributeCurved steep;
    steep.addControlPoint(1.f, 2.f);
    steep.addControlPoint(1.f, 2.f);
    steep.addControlPoint(3.f, 6.f);
    steep.processControlPoints();
    EXPECT_EQ(2.f, steep.getValue(0.f));
    // Halfway between (1, 2) and (3, 6): 2 + (2 - 1) * (6 - 2) / (3 - 1) = 4.
    EXPECT_FLOAT_EQ(4.f, steep.getValue(2.f));
}

TEST(FxDynamicAttributeTest, SplineCurveIsClampedToItsPoints)
{
    FxDynamicAttributeCurved curve(FxDynamicAttributeCurved::IT_SPLINE);
    EXPECT_EQ(0.f, curve.getValue(0.5f));
    curve.addControlPoint(2.f, 3.f);
    curve.addControlPoint(0.f, 1.f);
    curve.processControlPoints();
    EXPECT_FLOAT_EQ(1.f, curve.getValue(0.f));
    EXPECT_FLOAT_EQ(3.f, curve.getValue(2.f));
    // Far beyond the last point at x 2 the curve stays at that point's y, 3.
    EXPECT_FLOAT_EQ(3.f, curve.getValue(50.f));
    // Negative x gives a negative t: it starts the curve.
    EXPECT_FLOAT_EQ(1.f, curve.getValue(-1.f));
    EXPECT_FLOAT_EQ(1.f, curve.getValue(-1e30f));
    // Between the points only the bounds are checked, since the exact value depends on the
    // spline's tangents.
    const float mid = curve.getValue(1.f);
    EXPECT_GT(mid, 1.f);
    EXPECT_LT(mid, 3.f);

    // A zero range: t is 1 from x 0 on, 0 below.
    FxDynamicAttributeCurved flat(FxDynamicAttributeCurved::IT_SPLINE);
    flat.addControlPoint(0.f, 4.f);
    flat.processControlPoints();
    EXPECT_EQ(0.f, flat.getRange());
    // The spline has one point, so both values of t lead to its y, 4.
    EXPECT_FLOAT_EQ(4.f, flat.getValue(0.f));
    EXPECT_FLOAT_EQ(4.f, flat.getValue(-2.f));
    EXPECT_FALSE(std::isnan(flat.getValue(0.f)));
}

TEST(FxDynamicAttributeTest, Oscillation)
{
    FxDynamicAttributeOscillate wave;
    EXPECT_EQ(FxDynamicAttribute::OSCILLATE, wave.getType());
    EXPECT_NEAR(0.f, wave.getValue(0.f), 1e-6f);
    // The defaults give a plain sine with one period per unit of x: a quarter period is its top,
    // three quarters its bottom.
    EXPECT_NEAR(1.f, wave.getValue(0.25f), 1e-6f);
    EXPECT_NEAR(-1.f, wave.getValue(0.75f), 1e-6f);
    wave.setBase(10.f);
    wave.setAmplitude(2.f);
    wave.setFrequency(2.f);
    // 10 + 2 * sin(2 * pi * 2 * 0.125) = 10 + 2 * sin(pi / 2) = 12.
    EXPECT_NEAR(12.f, wave.getValue(0.125f), 1e-5f);

    FxDynamicAttributeOscillate square;
    square.setOscillationType(FxDynamicAttributeOscillate::OSCT_SQUARE);
    // sin 0 is 0, not greater than 0.
    EXPECT_EQ(-1.f, square.getValue(0.f));
    EXPECT_NEAR(1.f, square.getValue(0.25f), 1e-6f);
    // Away from the crossings it keeps the sine's value.
    EXPECT_NEAR(std::sin(0.2 * 3.141592653589793), square.getValue(0.1f), 1e-6);
    square.setOscillationType(FxDynamicAttributeOscillate::OscillationType(7));
    // For type 7 the result is 0 at the same x where the square type gave 1.
    EXPECT_EQ(0.f, square.getValue(0.25f));
}

TEST(FxDynamicAttributeTest, CopiesAndClones)
{
    // Between kinds nothing changes.
    FxDynamicAttributeFixed fixed;
    fixed.setValue(3.f);
    FxDynamicAttributeRandom random;
    random.setMin(1.f);
    random.setMax(2.f);
    FxDynamicAttributeOscillate wave;
    FxDynamicAttributeCurved curve;
    // The target's type decides whether a copy happens. A different kind or a null target leaves
    // everything as it was, which the checks below confirm from both sides: the random bounds stay
    // 1 and 2, the curve stays empty and the wave keeps its default amplitude of 1.
    fixed.copyAttributesTo(&random);
    random.copyAttributesTo(&fixed);
    wave.copyAttributesTo(&curve);
    curve.copyAttributesTo(&wave);
    fixed.copyAttributesTo(nullptr);
    EXPECT_EQ(3.f, fixed.getValue());
    EXPECT_EQ(1.f, random.getMin());
    EXPECT_EQ(2.f, random.getMax());
    EXPECT_TRUE(curve.getControlPoints().empty());
    EXPECT_EQ(1.f, wave.getAmplitude());

    wave.setOscillationType(FxDynamicAttributeOscillate::OSCT_SQUARE);
    wave.setPhase(0.5f);
    wave.setBase(1.f);
    wave.setAmplitude(3.f);
    wave.setFrequency(4.f);
    FxDynamicAttribute* waveCopy = wave.clone();
    ASSERT_NE(nullptr, waveCopy);
    // The clone arrives with one reference, which belongs to the caller, so one release per clone
    // is the right number.
    EXPECT_EQ(1u, waveCopy->getReferenceCount());
    EXPECT_EQ(FxDynamicAttribute::OSCILLATE, waveCopy->getType());
    for (float x : {0.f, 0.1f, 0.3f})
        EXPECT_EQ(wave.getValue(x), waveCopy->getValue(x));
    waveCopy->release();

    FxDynamicAttribute* fixedCopy = fixed.clone();
    EXPECT_EQ(3.f, fixedCopy->getValue());
    fixedCopy->release();
    auto* randomCopy = static_cast<FxDynamicAttributeRandom*>(random.clone());
    EXPECT_EQ(1.f, randomCopy->getMin());
    EXPECT_EQ(2.f, randomCopy->getMax());
    randomCopy->release();

    // A curve copy appends the points to the target's own and processes them.
    FxDynamicAttributeCurved spline(FxDynamicAttributeCurved::IT_SPLINE);
    spline.addControlPoint(1.f, 3.f);
    spline.addControlPoint(0.f, 1.f);
    spline.processControlPoints();
    FxDynamicAttributeCurved target;
    // This point lies beyond both of the spline's points, so after the copy it must come last: x
    // is 0, 1, 5 and the range 5 - 0 = 5. The interpolation type, unlike the points, is replaced
    // by the source's.
    target.addControlPoint(5.f, 0.f);
    spline.copyAttributesTo(&target);
    EXPECT_EQ(FxDynamicAttributeCurved::IT_SPLINE, target.getInterpolationType());
    ASSERT_EQ(3u, target.getControlPoints().size());
    EXPECT_EQ(0.f, target.getControlPoints().front().x);
    EXPECT_EQ(5.f, target.getControlPoints().back().x);
    EXPECT_EQ(5.f, target.getRange());
    auto* splineCopy = static_cast<FxDynamicAttributeCurved*>(spline.clone());
    ASSERT_NE(nullptr, splineCopy);
    // The inputs include -1 and 2, outside the points at 0 and 1, so the held ends are compared as
    // well as the inside.
    for (float x : {-1.f, 0.f, 0.4f, 1.f, 2.f})
        EXPECT_FLOAT_EQ(spline.getValue(x), splineCopy->getValue(x)) << x;
    splineCopy->release();
}

} // namespace
