#pragma once
// Two-component float vector; also used for points and anchors.

#include "kite/math/MathBase.h"

#include <cmath>

namespace kite {

class Vec2
{
public:
    float x;
    float y;

    constexpr Vec2()
        : x(0.0f)
        , y(0.0f)
    {}
    constexpr Vec2(float xx, float yy)
        : x(xx)
        , y(yy)
    {}
    Vec2(const Vec2& copy) = default;
    Vec2& operator=(const Vec2& other) = default;
    ~Vec2() = default;

    void set(float xx, float yy)
    {
        x = xx;
        y = yy;
    }

    // sqrt(x^2 + y^2).
    float length() const;

    // Scales to unit length; a unit or (near) zero vector is left unchanged.
    // Inline: the particle update normalises every particle each frame.
    void normalize()
    {
        float n = x * x + y * y;
        if (n == 1.0f)
            return;
        n = std::sqrt(n);
        if (n < MATH_TOLERANCE)
            return;
        n = 1.0f / n;
        x *= n;
        y *= n;
    }
    Vec2 getNormalized() const
    {
        Vec2 v(*this);
        v.normalize();
        return v;
    }

    // Per-component difference strictly below FLT_EPSILON.
    bool equals(const Vec2& v) const;

    // This point rotated counter-clockwise by angle (radians) around centre.
    Vec2 rotateByAngle(const Vec2& centre, float angle) const;

    // Intersects the infinite lines A-B and C-D. On success S is the parameter of
    // the crossing along A->B and T along C->D; either pointer may be null.
    // False when A == B, C == D or the lines are parallel (outputs untouched).
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vec2& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    // Exact comparison; use equals() for the tolerant one.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
};

inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

} // namespace kite
