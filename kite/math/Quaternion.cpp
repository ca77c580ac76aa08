/*
 * Builds rotation quaternions from an axis and angle or from a matrix, and inverts, multiplies and
 * blends them. Products and blends are not normalised, so a caller who chains them should call
 * normalize() before making a matrix, since Mat4::createRotation() takes the components as they
 * are.
 */
#include "kite/math/Quaternion.h"

#include "kite/math/Mat4.h"

namespace kite {

const Quaternion Quaternion::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

void Quaternion::set(float xx, float yy, float zz, float ww)
{
    x = xx;
    y = yy;
    z = zz;
    w = ww;
}

void Quaternion::set(const Vec3& axis, float angle)
{
    createFromAxisAngle(axis, angle, this);
}

const Quaternion& Quaternion::identity()
{
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

bool Quaternion::isZero() const
{
    return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f;
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst)
{
    // Half the angle, because a quaternion enters twice when it rotates a vector: a quarter turn
    // about z gives (0, 0, 0.7071, 0.7071).
    const float halfAngle = angle * 0.5f;
    const float sinHalf = std::sin(halfAngle);
    const float cosHalf = std::cos(halfAngle);
    Vec3 n(axis);
    n.normalize();
    dst->x = n.x * sinHalf;
    dst->y = n.y * sinHalf;
    dst->z = n.z * sinHalf;
    dst->w = cosHalf;
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst)
{
    // The bool is dropped: when an axis of m has zero length, dst keeps its old value.
    m.getRotation(dst);
}

bool Quaternion::inverse()
{
    // This is the squared length, so the limit below refuses quaternions shorter than 0.001,
    // whereas normalize() tests the length itself against the same epsilon.
    const float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        x = -x;
        y = -y;
        z = -z;
        return true;
    }
    // A non-finite norm would spread NaNs; refuse it like a zero one.
    if (n < MATH_EPSILON || !std::isfinite(n)) {
        return false;
    }
    const float inv = 1.0f / n;
    x = -x * inv;
    y = -y * inv;
    z = -z * inv;
    w = w * inv;
    return true;
}

void Quaternion::multiply(const Quaternion& q)
{
    multiply(*this, q, this);
}

// As rotations, q2 acts first and q1 second, the same order as in Mat4::multiply().
void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst)
{
    const float rx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    const float ry = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    const float rz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    const float rw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->x = rx;
    dst->y = ry;
    dst->z = rz;
    dst->w = rw;
}

void Quaternion::normalize()
{
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    if (n < MATH_EPSILON) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    // The blend can be shorter than unit: halfway between (0, 0, 0, 1) and (0, 0, 1, 0) it is (0,
    // 0, 0.5, 0.5), of length 0.707.
    const float t1 = 1.0f - t;
    dst->x = t1 * q1.x + t * q2.x;
    dst->y = t1 * q1.y + t * q2.y;
    dst->z = t1 * q1.z + t * q2.z;
    dst->w = t1 * q1.w + t * q2.w;
}

Quaternion Quaternion::operator*(const Quaternion& q) const
{
    Quaternion result;
    multiply(*this, q, &result);
    return result;
}

} // namespace kite
