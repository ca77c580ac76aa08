// The easing curves against reference values worked out independently in
// single precision (each operation rounded to float, as the curves compute).

#include "kite/2d/actions/ease/TweenFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace kite {
namespace {

using namespace tweenfunc;

// The curve is a std::function so that plain functions and lambdas that fix a rate, a period or
// control values fit the same table.
struct CurveCase
{
    const char* name;
    std::function<float(float)> curve;
    // At t = 0, 0.25, 0.5, 0.75 and 1.
    float expected[5];
};

// Sample derivations: expoEaseIn(0.5) is 2^-5 - 0.001 = 0.03025, easeOut with rate 2 is a square
// root, so 0.25 gives 0.5, and cubicEaseInOut(0.25) is half of 0.5^3, 0.0625. The row
// "elasticEaseInOut 0" shows the curve with its replacement period.
const CurveCase kCurves[] = {
    {"sineEaseIn", sineEaseIn, {0.0f, 0.0761204958f, 0.292893231f, 0.617316604f, 1.0f}},
    {"sineEaseOut", sineEaseOut, {0.0f, 0.382683456f, 0.707106769f, 0.923879504f, 1.0f}},
    {"sineEaseInOut", sineEaseInOut, {0.0f, 0.146446615f, 0.5f, 0.853553414f, 1.0f}},
    {"quadraticIn", quadraticIn, {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
    {"quadraticOut", quadraticOut, {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
    {"quadraticInOut", quadraticInOut, {0.0f, 0.125f, 0.5f, 0.875f, 1.0f}},
    {"cubicEaseIn", cubicEaseIn, {0.0f, 0.015625f, 0.125f, 0.421875f, 1.0f}},
    {"cubicEaseOut", cubicEaseOut, {0.0f, 0.578125f, 0.875f, 0.984375f, 1.0f}},
    {"cubicEaseInOut", cubicEaseInOut, {0.0f, 0.0625f, 0.5f, 0.9375f, 1.0f}},
    {"quartEaseIn", quartEaseIn, {0.0f, 0.00390625f, 0.0625f, 0.31640625f, 1.0f}},
    {"quartEaseOut", quartEaseOut, {0.0f, 0.68359375f, 0.9375f, 0.99609375f, 1.0f}},
    {"quartEaseInOut", quartEaseInOut, {0.0f, 0.03125f, 0.5f, 0.96875f, 1.0f}},
    {"quintEaseIn", quintEaseIn, {0.0f, 0.0009765625f, 0.03125f, 0.237304688f, 1.0f}},
    {"quintEaseOut", quintEaseOut, {0.0f, 0.762695312f, 0.96875f, 0.999023438f, 1.0f}},
    {"quintEaseInOut", quintEaseInOut, {0.0f, 0.015625f, 0.5f, 0.984375f, 1.0f}},
    {"expoEaseIn", expoEaseIn, {0.0f, 0.00452427147f, 0.0302499998f, 0.17577669f, 0.999000013f}},
    {"expoEaseOut", expoEaseOut, {0.0f, 0.823223293f, 0.96875f, 0.994475722f, 1.0f}},
    {"expoEaseInOut", expoEaseInOut, {0.00048828125f, 0.015625f, 0.5f, 0.984375f, 0.999511719f}},
    {"circEaseIn", circEaseIn, {0.0f, 0.0317541622f, 0.133974597f, 0.338562161f, 1.0f}},
    {"circEaseOut", circEaseOut, {0.0f, 0.661437809f, 0.866025388f, 0.968245864f, 1.0f}},
    {"circEaseInOut", circEaseInOut, {0.0f, 0.0669872984f, 0.5f, 0.933012724f, 1.0f}},
    {"elasticEaseIn 0.3", [](float t) { return elasticEaseIn(t, 0.3f); }, {0.0f, -0.00552427163f, -0.015625013f, 0.088388212f, 1.0f}},
    {"elasticEaseOut 0.3", [](float t) { return elasticEaseOut(t, 0.3f); }, {0.0f, 0.911611676f, 1.015625f, 1.00552428f, 1.0f}},
    {"elasticEaseInOut 0.3", [](float t) { return elasticEaseInOut(t, 0.3f); }, {0.0f, -0.00781250652f, 0.5f, 1.0078125f, 1.0f}},
    {"elasticEaseInOut 0", [](float t) { return elasticEaseInOut(t, 0.0f); }, {0.0f, 0.0119694425f, 0.5f, 0.988030553f, 1.0f}},
    {"backEaseIn", backEaseIn, {0.0f, -0.0641365647f, -0.087697506f, 0.182590306f, 1.0f}},
    {"backEaseOut", backEaseOut, {0.0f, 0.817409694f, 1.08769751f, 1.06413651f, 1.0f}},
    {"backEaseInOut", backEaseInOut, {0.0f, -0.0996818393f, 0.5f, 1.09968185f, 1.0f}},
    {"bounceTime", bounceTime, {0.0f, 0.47265625f, 0.765625f, 0.97265625f, 1.0f}},
    {"bounceEaseIn", bounceEaseIn, {0.0f, 0.02734375f, 0.234375f, 0.52734375f, 1.0f}},
    {"bounceEaseOut", bounceEaseOut, {0.0f, 0.47265625f, 0.765625f, 0.97265625f, 1.0f}},
    {"bounceEaseInOut", bounceEaseInOut, {0.0f, 0.1171875f, 0.5f, 0.8828125f, 1.0f}},
    {"easeIn 2", [](float t) { return easeIn(t, 2.0f); }, {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
    {"easeIn 3", [](float t) { return easeIn(t, 3.0f); }, {0.0f, 0.015625f, 0.125f, 0.421875f, 1.0f}},
    {"easeOut 2", [](float t) { return easeOut(t, 2.0f); }, {0.0f, 0.5f, 0.707106769f, 0.866025388f, 1.0f}},
    {"easeInOut 2", [](float t) { return easeInOut(t, 2.0f); }, {0.0f, 0.125f, 0.5f, 0.875f, 1.0f}},
    {"easeInOut 3", [](float t) { return easeInOut(t, 3.0f); }, {0.0f, 0.0625f, 0.5f, 0.9375f, 1.0f}},
    {"bezierat 0 0 1 1", [](float t) { return bezieratFunction(0.0f, 0.0f, 1.0f, 1.0f, t); }, {0.0f, 0.15625f, 0.5f, 0.84375f, 1.0f}},
    {"bezierat .1 .2 .7 .9", [](float t) { return bezieratFunction(0.1f, 0.2f, 0.7f, 0.9f, t); }, {0.100000001f, 0.239062488f, 0.462499976f, 0.704687476f, 0.899999976f}},
};

TEST(TweenFunctionTest, CurvesMatchReferenceValues)
{
    // Must stay in step with the order of CurveCase::expected. All five are exact in binary, so
    // the inputs add no rounding error.
    const float points[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (const CurveCase& c : kCurves) {
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(c.curve(points[i]), c.expected[i]) << c.name << " at " << points[i];
    }
}

// Compared with EXPECT_EQ, since the table test's EXPECT_FLOAT_EQ accepts a few units in the last
// place.
TEST(TweenFunctionTest, EndValuesThatAreExact)
{
    struct Exact
    {
        const char* name;
        float value;
        float expected;
    };
    // expoEaseIn(0) and expoEaseOut(1) need a case of their own: the plain formulas would give
    // 2^-10 - 0.001, slightly below 0, and 1 - 2^-10. The in-out curve has no such case at its
    // ends and stays 2^-11 away from them.
    const Exact cases[] = {
        {"expoEaseIn(0)", expoEaseIn(0.0f), 0.0f},
        {"expoEaseIn(1) stops short of 1", expoEaseIn(1.0f), 0.999f},
        {"expoEaseOut(0)", expoEaseOut(0.0f), 0.0f},
        {"expoEaseOut(1)", expoEaseOut(1.0f), 1.0f},
        {"expoEaseInOut(0) is 2^-11", expoEaseInOut(0.0f), 0.00048828125f},
        {"expoEaseInOut(1) is 1 - 2^-11", expoEaseInOut(1.0f), 0.99951171875f},
        {"bounceTime(0)", bounceTime(0.0f), 0.0f},
        {"bounceTime(1)", bounceTime(1.0f), 1.0f},
        {"bounceEaseInOut(0.5) takes the upper branch", bounceEaseInOut(0.5f), 0.5f},
        {"easeOut is the inverse of easeIn", easeOut(0.25f, 2.0f), 0.5f},
    };
    for (const Exact& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(TweenFunctionTest, ElasticEndsAreExactForAnyPeriodAndOnlyInOutReplacesZero)
{
    using Elastic = float (*)(float, float);
    const Elastic curves[] = {elasticEaseIn, elasticEaseOut, elasticEaseInOut};
    for (Elastic curve : curves) {
        // A period of 0 makes the formula non-finite, as the last two checks show for In and Out,
        // so the ends must be returned before the period is used.
        for (float period : {0.0f, 0.3f, 1.0f, -2.0f}) {
            EXPECT_EQ(curve(0.0f, period), 0.0f) << period;
            EXPECT_EQ(curve(1.0f, period), 1.0f) << period;
        }
    }
    // The replacement period has to be this very float for exact equality. 0.45f is the
    // neighbouring value just below it.
    for (float t : {0.1f, 0.25f, 0.5f, 0.6f, 0.9f})
        EXPECT_EQ(elasticEaseInOut(t, 0.0f), elasticEaseInOut(t, 0.45000002f)) << t;
    // In and Out use the 0 as given. Dividing by it leaves the sine without a finite argument, so
    // the result is not finite either.
    EXPECT_FALSE(std::isfinite(elasticEaseIn(0.5f, 0.0f)));
    EXPECT_FALSE(std::isfinite(elasticEaseOut(0.5f, 0.0f)));
}

// The circle In and In-out curves take their roots in double precision: near
// 0 a float root would lose most of the small result to cancellation
// (5.364e-7 instead of 5.066e-7 at t = 0.001).
TEST(TweenFunctionTest, CircleRootsKeepPrecisionNearZero)
{
    // The exact result would be about 5.0e-7. The expected value is larger because 1 - t * t is
    // still rounded to float: it falls 17 steps of 2^-24 below 1, or 1.0133e-6, and the root
    // halves that distance to 5.066e-7. The in-out curve doubles t and halves the result, which
    // gives 2.533e-7.
    EXPECT_FLOAT_EQ(circEaseIn(0.001f), 5.06639594e-07f);
    EXPECT_FLOAT_EQ(circEaseInOut(0.0005f), 2.53319797e-07f);
}

TEST(TweenFunctionTest, BounceArcsMeetAtOneOnEachThreshold)
{
    // The thresholds are 1, 2 and 2.5 divided by 2.75. At the first, the arc below gives 7.5625 /
    // 2.75^2 = 1, and the arc above gives 0.25 + 0.75 = 1.
    for (float threshold : {0.36363637f, 0.72727275f, 0.90909094f}) {
        // The largest float below the threshold, so the two checks fall on different arcs. A wrong
        // offset in either arc would show as a jump.
        float below = std::nextafter(threshold, 0.0f);
        EXPECT_NEAR(bounceTime(below), 1.0f, 1e-6f) << threshold;
        EXPECT_NEAR(bounceTime(threshold), 1.0f, 1e-6f) << threshold;
    }
}

TEST(TweenFunctionTest, BackDipsAndOvershootsByATenth)
{
    // The starting values lie inside the range of the curves, so the scan is sure to replace them:
    // backEaseIn(0) is already below 1 and backEaseOut soon rises above 0.
    float lowest = 1.0f, lowestAt = 0.0f;
    float highest = 0.0f, highestAt = 0.0f;
    // Samples are 0.001 apart, finer than the 0.005 allowed for the positions.
    for (int i = 0; i <= 1000; ++i) {
        float t = i / 1000.0f;
        if (backEaseIn(t) < lowest) {
            lowest = backEaseIn(t);
            lowestAt = t;
        }
        if (backEaseOut(t) > highest) {
            highest = backEaseOut(t);
            highestAt = t;
        }
    }
    // The curve t^2 * (2.70158 * t - 1.70158) has its minimum at 2 * 1.70158 / (3 * 2.70158) =
    // 0.42. Out is In turned about the centre, so its peak is at 1 - 0.42 = 0.58, with height 1 +
    // 0.1.
    EXPECT_NEAR(lowest, -0.1f, 1e-3f);
    EXPECT_NEAR(lowestAt, 0.42f, 0.005f);
    EXPECT_NEAR(highest, 1.1f, 1e-3f);
    EXPECT_NEAR(highestAt, 0.58f, 0.005f);
}

TEST(TweenFunctionTest, ArgumentsOutsideTheUnitRangeAreNotClamped)
{
    struct Outside
    {
        const char* name;
        float value;
        float expected;
    };
    // Each formula simply continues: cubicEaseOut(2) is (2 - 1)^3 + 1 = 2, and easeInOut(1.25, 2)
    // turns back down to 1 - 0.5^2 / 2 = 0.875. bounceEaseInOut(-0.25) takes the lower branch, (1
    // - bounceTime(1.5)) / 2 = (1 - 3.234375) / 2. A clamp would change all of these to 0 or 1.
    const Outside cases[] = {
        {"quadraticIn(-0.5)", quadraticIn(-0.5f), 0.25f},
        {"cubicEaseOut(2)", cubicEaseOut(2.0f), 2.0f},
        {"expoEaseOut(2)", expoEaseOut(2.0f), 0.999999046f},
        {"elasticEaseOut(1.5, 0.3)", elasticEaseOut(1.5f, 0.3f), 0.999969482f},
        {"backEaseOut(1.5)", backEaseOut(1.5f), 1.76309252f},
        {"bounceTime(1.2)", bounceTime(1.2f), 1.4400003f},
        {"bounceEaseInOut(-0.25)", bounceEaseInOut(-0.25f), -1.1171875f},
        {"easeInOut(1.25, 2)", easeInOut(1.25f, 2.0f), 0.875f},
        {"bezierat(0, 0, 1, 1, 2)", bezieratFunction(0.0f, 0.0f, 1.0f, 1.0f, 2.0f), -4.0f},
    };
    for (const Outside& c : cases)
        EXPECT_FLOAT_EQ(c.value, c.expected) << c.name;
}

} // namespace
} // namespace kite
