/*
 * Declares a three-float value type with public components, cheap operators defined inline and the
 * longer arithmetic kept out of line. Plain operators return a new vector, while compound ones and
 * the void methods write their result into this object or through dst.
 */
#pragma once
// Three-component float vector.

#include "kite/math/MathBase.h"

namespace kite {

class Vec3
{
public:
    float x;
    float y;
    float z;

    // A default vector is zero, not uninitialised. Being constexpr, the constructors also let the
    // static constants below be set before any dynamic initialiser runs.
    constexpr Vec3()
        : x(0.0f)
        , y(0.0f)
        , z(0.0f)
    {}
    constexpr Vec3(float xx, float yy, float zz)
        : x(xx)
        , y(yy)
        , z(zz)
    {}
    Vec3(const Vec3& copy) = default;
    Vec3& operator=(const Vec3& other) = default;
    ~Vec3() = default;

    void set(float xx, float yy, float zz)
    {
        x = xx;
        y = yy;
        z = zz;
    }

    float dot(const Vec3& v) const;
    static float dot(const Vec3& a, const Vec3& b);

    // this := this x v.
    void cross(const Vec3& v);
    // dst := a x b; dst may alias a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);

    float length() const;
    // Symmetric: the differences are squared, so swapping the two points gives the same length.
    float distance(const Vec3& v) const;

    // Scales to unit length; a unit or (near) zero vector is left unchanged.
    void normalize();

    // dst := a - b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    // The factor is taken by value, so v *= v.x scales all three components by the old x.
    Vec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Divides each component separately; s must not be zero if finite results are wanted.
    Vec3& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Exact comparison.
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

// Lets the factor stand on the left, as in 2.0f * v.
inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

} // namespace kite
