/*
 * Out-of-line arithmetic for the two-component vector and its shared constants. The methods keep
 * no state, and the line test reports through its return value and two optional outputs.
 */
#include "kite/math/Vec2.h"

namespace kite {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ONE(1.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0.0f, 1.0f);

float Vec2::length() const
{
    return std::sqrt(x * x + y * y);
}

bool Vec2::equals(const Vec2& v) const
{
    // The tolerance is absolute: from 2 upward neighbouring floats lie further apart than it, so
    // there only equal components pass. NaN compares unequal.
    return std::fabs(x - v.x) < MATH_FLOAT_EPSILON && std::fabs(y - v.y) < MATH_FLOAT_EPSILON;
}

Vec2 Vec2::rotateByAngle(const Vec2& centre, float angle) const
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float dx = x - centre.x;
    const float dy = y - centre.y;
    return Vec2(centre.x + dx * c - dy * s, centre.y + dx * s + dy * c);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                           float* S, float* T)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    // For A(0,0), B(2,0), C(1,-1), D(1,1) this is 4, and S and T both come to 0.5.
    const float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) {
        // Parallel or coincident lines.
        return false;
    }
    if (S) {
        *S = ((D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x)) / denom;
    }
    if (T) {
        *T = ((B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x)) / denom;
    }
    return true;
}

} // namespace kite
