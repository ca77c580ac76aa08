#pragma once
// Rotation quaternion (x, y, z vector part, w scalar part).

#include "kite/math/MathBase.h"
#include "kite/math/Vec3.h"

namespace kite {

class Mat4;

class Quaternion
{
public:
    float x;
    float y;
    float z;
    float w;

    // The identity rotation (0, 0, 0, 1).
    constexpr Quaternion()
        : x(0.0f)
        , y(0.0f)
        , z(0.0f)
        , w(1.0f)
    {}
    constexpr Quaternion(float xx, float yy, float zz, float ww)
        : x(xx)
        , y(yy)
        , z(zz)
        , w(ww)
    {}
    Quaternion(const Quaternion& copy) = default;
    Quaternion& operator=(const Quaternion& other) = default;
    ~Quaternion() = default;

    void set(float xx, float yy, float zz, float ww);
    // Rotation of angle (radians) around axis.
    void set(const Vec3& axis, float angle);

    // One shared identity quaternion.
    static const Quaternion& identity();

    // True when all four components are exactly 0.
    bool isZero() const;

    // The axis is normalised first (a zero axis stays zero).
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);
    // The rotation part of the matrix (see Mat4::getRotation).
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    // Inverts in place; false (unchanged) when the norm is (near) zero.
    bool inverse();

    // this := this * q.
    void multiply(const Quaternion& q);
    // dst := q1 * q2 (Hamilton product); dst may alias either input.
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);

    // Scales to unit norm; a unit or (near) zero quaternion is left unchanged.
    void normalize();

    // Component-wise blend q1 (1 - t) + q2 t, exact copies at t = 0 and t = 1;
    // not normalised, t not range-checked.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const;
    Quaternion& operator*=(const Quaternion& q)
    {
        multiply(q);
        return *this;
    }
    // Exact comparison.
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    static const Quaternion ZERO;
};

} // namespace kite
