/*
 * In-place arithmetic and constants for the four-component vector. The header's compound operators
 * for sum, difference and scaling rely on these methods, so a change here changes them too.
 */
#include "kite/math/Vec4.h"

namespace kite {

const Vec4 Vec4::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
const Vec4 Vec4::ONE(1.0f, 1.0f, 1.0f, 1.0f);

void Vec4::set(float xx, float yy, float zz, float ww)
{
    x = xx;
    y = yy;
    z = zz;
    w = ww;
}

void Vec4::add(const Vec4& v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    w += v.w;
}

void Vec4::subtract(const Vec4& v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    w -= v.w;
}

void Vec4::scale(float s)
{
    x *= s;
    y *= s;
    z *= s;
    w *= s;
}

namespace {
float clampComponent(float value, float lo, float hi)
{
    // NaN fails both tests and comes back unchanged. With lo 5 and hi 3, a value of 4 is raised to
    // 5, then lowered to 3.
    if (value < lo) {
        value = lo;
    }
    if (value > hi) {
        value = hi;
    }
    return value;
}
} // namespace

void Vec4::clamp(const Vec4& min, const Vec4& max)
{
    x = clampComponent(x, min.x, max.x);
    y = clampComponent(y, min.y, max.y);
    z = clampComponent(z, min.z, max.z);
    w = clampComponent(w, min.w, max.w);
}

} // namespace kite
