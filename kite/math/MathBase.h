#pragma once
// Tolerances shared by the math value types.

#include <cfloat>
#include <cmath>

// Below this a length or a determinant counts as zero.
#define MATH_TOLERANCE 2e-37f
// Epsilon of the quaternion functions and of the perspective guard.
#define MATH_EPSILON 0.000001f
// Per-component tolerance of the equality tests (2^-23).
#define MATH_FLOAT_EPSILON FLT_EPSILON

namespace kite {

constexpr float kMathTolerance = MATH_TOLERANCE;
constexpr float kMathEpsilon = MATH_EPSILON;
constexpr float kMathFloatEpsilon = MATH_FLOAT_EPSILON;

constexpr float kPi = 3.1415927f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

} // namespace kite
