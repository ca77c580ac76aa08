/*
 * Out-of-line arithmetic and shared constants for the three-component vector. The in-place cross
 * product runs through the static one, which hands the component work to MathUtil.
 */
#include "kite/math/Vec3.h"

#include "kite/math/MathUtil.h"

namespace kite {

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
const Vec3 Vec3::ONE(1.0f, 1.0f, 1.0f);
const Vec3 Vec3::UNIT_X(1.0f, 0.0f, 0.0f);
const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Vec3 Vec3::UNIT_Z(0.0f, 0.0f, 1.0f);

float Vec3::dot(const Vec3& v) const
{
    return x * v.x + y * v.y + z * v.z;
}

float Vec3::dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void Vec3::cross(const Vec3& v)
{
    cross(*this, v, this);
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst)
{
    // Operands are copied to arrays and dst is written last, so the in-place overload can pass
    // this as both operand and target.
    const float av[3] = {a.x, a.y, a.z};
    const float bv[3] = {b.x, b.y, b.z};
    float out[3];
    MathUtil::crossVec3(av, bv, out);
    dst->set(out[0], out[1], out[2]);
}

float Vec3::length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

float Vec3::distance(const Vec3& v) const
{
    const float dx = v.x - x;
    const float dy = v.y - y;
    const float dz = v.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Vec3::normalize()
{
    float n = x * x + y * y + z * z;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    // Dividing by a near-zero length would blow the components up. Otherwise (3, 0, 4) has length
    // 5 and becomes (0.6, 0, 0.8).
    if (n < MATH_TOLERANCE) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

void Vec3::subtract(const Vec3& a, const Vec3& b, Vec3* dst)
{
    dst->set(a.x - b.x, a.y - b.y, a.z - b.z);
}

} // namespace kite
