/*
 * Computes easing curves as stateless functions, so calls may come in any order. The In-out curves
 * follow an In shape at half size up to t = 0.5 and its mirror image after it. The bounce eases
 * all draw on bounceTime, mirroring or halving its arcs.
 */
#include "kite/2d/actions/ease/TweenFunction.h"
#include "kite/math/MathBase.h"

#include <math.h>

// The float functions of <math.h> (cosf, powf, ...) are called by name so
// that no argument is widened to double unless a curve asks for it.

namespace kite {
namespace tweenfunc {

namespace {

constexpr float kHalfPi = 1.5707964f;
// Close to 2^-10 (about 0.000977), the value the expo In power has at t = 0, so subtracting it
// starts the curve near 0.
constexpr float kExpoEndOffset = 0.001f;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootPlusOne = 2.70158f;
constexpr float kBackInOutOvershoot = 2.5949094f; // 1.70158 * 1.525
constexpr float kBackInOutOvershootPlusOne = 3.5949094f;
constexpr float kDefaultElasticInOutPeriod = 0.45000002f; // 0.3 * 1.5
constexpr float kBounceFactor = 7.5625f;

float exp2Single(float x)
{
    return powf(2.0f, x);
}

} // namespace

float sineEaseIn(float t)
{
    return 1.0f - cosf(t * kHalfPi);
}

float sineEaseOut(float t)
{
    return sinf(t * kHalfPi);
}

float sineEaseInOut(float t)
{
    return -0.5f * (cosf(kPi * t) - 1.0f);
}

float quadraticIn(float t)
{
    return t * t;
}

// Equals 1 - (1 - t)^2; t = 0.5 gives -0.5 * -1.5 = 0.75.
float quadraticOut(float t)
{
    return -t * (t - 2.0f);
}

float quadraticInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u;
    float v = u - 1.0f;
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float cubicEaseIn(float t)
{
    return t * t * t;
}

// v runs from -1 to 0 and its odd power stays negative, so adding 1 lifts the curve to 0..1: t =
// 0.5 gives -0.125 + 1 = 0.875.
float cubicEaseOut(float t)
{
    float v = t - 1.0f;
    return v * v * v + 1.0f;
}

float cubicEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u;
    float v = u - 2.0f;
    return 0.5f * (v * v * v + 2.0f);
}

float quartEaseIn(float t)
{
    return t * t * t * t;
}

// An even power loses the sign of v, hence the outer negation that the cubic and quint forms lack:
// t = 0.5 gives -(0.0625 - 1) = 0.9375.
float quartEaseOut(float t)
{
    float v = t - 1.0f;
    return -(v * v * v * v - 1.0f);
}

float quartEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u;
    float v = u - 2.0f;
    return -0.5f * (v * v * v * v - 2.0f);
}

float quintEaseIn(float t)
{
    return t * t * t * t * t;
}

float quintEaseOut(float t)
{
    float v = t - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float quintEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u * u;
    float v = u - 2.0f;
    return 0.5f * (v * v * v * v * v + 2.0f);
}

// The formula would give about -0.00002 at t = 0, so the start is returned exactly.
float expoEaseIn(float t)
{
    if (t == 0.0f)
        return 0.0f;
    return exp2Single(10.0f * (t - 1.0f)) - kExpoEndOffset;
}

// Without the end case the curve would stop at 1 - 2^-10, about 0.999.
float expoEaseOut(float t)
{
    if (t == 1.0f)
        return 1.0f;
    return 1.0f - exp2Single(-10.0f * t);
}

float expoEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * exp2Single(10.0f * (u - 1.0f));
    return 0.5f * (2.0f - exp2Single(-10.0f * (u - 1.0f)));
}

// The circle In and In-out take their roots in double precision and round
// the result once; Out stays in single precision.
float circEaseIn(float t)
{
    // Negative once t leaves -1..1, which makes the root and the result NaN.
    float square = 1.0f - t * t;
    return static_cast<float>(-(sqrt(static_cast<double>(square)) - 1.0));
}

float circEaseOut(float t)
{
    float v = t - 1.0f;
    return sqrtf(1.0f - v * v);
}

float circEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f) {
        float square = 1.0f - u * u;
        return static_cast<float>(-0.5 * (sqrt(static_cast<double>(square)) - 1.0));
    }
    float v = u - 2.0f;
    float square = 1.0f - v * v;
    return static_cast<float>(0.5 * (sqrt(static_cast<double>(square)) + 1.0));
}

// A sine wave whose size grows as 2^(10v) while v runs from -1 to 0. The shift s is a quarter
// period, so the sine is -1 at v = 0 and the negated product arrives at 1.
float elasticEaseIn(float t, float period)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    float s = period / 4.0f;
    float v = t - 1.0f;
    return -exp2Single(10.0f * v) * sinf((v - s) * 2.0f * kPi / period);
}

float elasticEaseOut(float t, float period)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    float s = period / 4.0f;
    return exp2Single(-10.0f * t) * sinf((t - s) * 2.0f * kPi / period) + 1.0f;
}

// One wave serves both halves, with v running from -1 to 1. At v = 0 the wave is -1 and both
// formulas give 0.5, so the curve is continuous there.
float elasticEaseInOut(float t, float period)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    if (period == 0.0f)
        period = kDefaultElasticInOutPeriod;
    float s = period / 4.0f;
    float v = t * 2.0f - 1.0f;
    float wave = sinf((v - s) * 2.0f * kPi / period);
    if (v < 0.0f)
        return -0.5f * exp2Single(10.0f * v) * wave;
    return exp2Single(-10.0f * v) * wave * 0.5f + 1.0f;
}

// The two constants differ by 1, so the curve ends at 1. The bracket is negative while t is below
// 1.70158 / 2.70158, about 0.63, which makes the dip.
float backEaseIn(float t)
{
    return t * t * (kBackOvershootPlusOne * t - kBackOvershoot);
}

float backEaseOut(float t)
{
    float v = t - 1.0f;
    return v * v * (kBackOvershootPlusOne * v + kBackOvershoot) + 1.0f;
}

// Each half is drawn at half size, so the larger overshoot constant is needed to keep the dip and
// the overshoot at about a tenth.
float backEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return u * u * (kBackInOutOvershootPlusOne * u - kBackInOutOvershoot) * 0.5f;
    float v = u - 2.0f;
    return v * v * (kBackInOutOvershootPlusOne * v + kBackInOutOvershoot) * 0.5f + 1.0f;
}

// The arc thresholds are compared in double (t widened); the arcs themselves
// are computed in single precision.
float bounceTime(float t)
{
    // Each arc is a parabola with the same factor, 2.75 squared, so the first reaches 1 exactly at
    // t = 1/2.75.
    double wide = t;
    if (wide < 1.0 / 2.75)
        return kBounceFactor * t * t;
    // Lowest at 0.75, when t = 1.5/2.75. Half an arc away v is 0.5/2.75, adding 0.25, so both ends
    // touch 1. For t = 0.5 the result is about 0.7656.
    if (wide < 2.0 / 2.75) {
        float v = t - 1.5f / 2.75f;
        return kBounceFactor * v * v + 0.75f;
    }
    // Half the width of the arc before, so a quarter of its depth: 0.0625 + 0.9375 = 1 at both
    // ends.
    if (wide < 2.5 / 2.75) {
        float v = t - 2.25f / 2.75f;
        return kBounceFactor * v * v + 0.9375f;
    }
    float v = t - 2.625f / 2.75f;
    return kBounceFactor * v * v + 0.984375f;
}

// Mirrors both time and value, so the small bounces come first.
float bounceEaseIn(float t)
{
    return 1.0f - bounceTime(1.0f - t);
}

float bounceEaseOut(float t)
{
    return bounceTime(t);
}

float bounceEaseInOut(float t)
{
    if (t < 0.5f)
        return (1.0f - bounceTime(1.0f - t * 2.0f)) * 0.5f;
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float easeIn(float t, float rate)
{
    return powf(t, rate);
}

// Rate must not be 0. With rate 2, t = 0.25 gives 0.5, where easeIn gives 0.0625.
float easeOut(float t, float rate)
{
    return powf(t, 1.0f / rate);
}

// The upper half mirrors the lower: t = 0.75 with rate 2 gives 1 - 0.5 * 0.5^2 = 0.875.
float easeInOut(float t, float rate)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * powf(u, rate);
    return 1.0f - 0.5f * powf(2.0f - u, rate);
}

float bezieratFunction(float a, float b, float c, float d, float t)
{
    float w = 1.0f - t;
    return powf(w, 3.0f) * a + 3.0f * t * w * w * b + 3.0f * t * t * w * c + powf(t, 3.0f) * d;
}

} // namespace tweenfunc
} // namespace kite
