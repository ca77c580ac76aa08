/*
 * Declares a four-float value type whose w is treated exactly like the other components: no
 * operation here divides by it or leaves it out. Named methods change the object in place, and
 * three of the compound operators forward to them and return the object for chaining.
 */
#pragma once
// Four-component float vector.

#include "kite/math/MathBase.h"

namespace kite {

class Vec4
{
public:
    float x;
    float y;
    float z;
    float w;

    // Sets w to 0 as well, not to 1, so a caller that needs another w must give it.
    constexpr Vec4()
        : x(0.0f)
        , y(0.0f)
        , z(0.0f)
        , w(0.0f)
    {}
    constexpr Vec4(float xx, float yy, float zz, float ww)
        : x(xx)
        , y(yy)
        , z(zz)
        , w(ww)
    {}
    Vec4(const Vec4& copy) = default;
    Vec4& operator=(const Vec4& other) = default;
    ~Vec4() = default;

    void set(float xx, float yy, float zz, float ww);

    // In-place component-wise operations.
    void add(const Vec4& v);
    void subtract(const Vec4& v);
    void scale(float s);

    // Per component: raised to min's if below, then lowered to max's if above
    // (so max wins when min exceeds max).
    void clamp(const Vec4& min, const Vec4& max);

    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    Vec4 operator/(float s) const { return Vec4(x / s, y / s, z / s, w / s); }
    Vec4& operator+=(const Vec4& v)
    {
        add(v);
        return *this;
    }
    Vec4& operator-=(const Vec4& v)
    {
        subtract(v);
        return *this;
    }
    Vec4& operator*=(float s)
    {
        scale(s);
        return *this;
    }
    // Has no named counterpart to forward to. It divides rather than scaling by 1/s, which would
    // round twice.
    Vec4& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    // Exact comparison.
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }

    // Set from constant arguments through a constexpr constructor, so other static objects can
    // read them during their own start-up.
    static const Vec4 ZERO;
    static const Vec4 ONE;
};

inline Vec4 operator*(float s, const Vec4& v) { return v * s; }

} // namespace kite
