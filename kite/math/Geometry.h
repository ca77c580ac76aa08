#pragma once
// Sizes and axis-aligned rectangles.

#include "kite/math/Vec2.h"

namespace kite {

class Size
{
public:
    float width;
    float height;

    constexpr Size()
        : width(0.0f)
        , height(0.0f)
    {}
    constexpr Size(float w, float h)
        : width(w)
        , height(h)
    {}
    Size(const Size& other) = default;
    Size& operator=(const Size& other) = default;

    void setSize(float w, float h);

    Size operator+(const Size& right) const;
    Size operator-(const Size& right) const;
    Size operator*(float a) const;
    // No check: a divisor of 0 gives infinities.
    Size operator/(float a) const;

    // Both |dwidth| and |dheight| strictly below FLT_EPSILON.
    bool equals(const Size& target) const;

    static const Size ZERO;
};

class Rect
{
public:
    // The corner with the smallest coordinates.
    Vec2 origin;
    Size size;

    Rect() {}
    Rect(float x, float y, float width, float height);
    Rect(const Rect& other) = default;
    Rect& operator=(const Rect& other) = default;

    void setRect(float x, float y, float width, float height);

    // A negative width or height is kept as is, so a maximum can lie below its minimum.
    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }

    // Origins by Vec2::equals, sizes by Size::equals.
    bool equals(const Rect& rect) const;
    // Edges included.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that only touch along an edge or at a corner intersect.
    bool intersectsRect(const Rect& rect) const;
    // Grows this rectangle to the smallest one holding both.
    void merge(const Rect& rect);

    static const Rect ZERO;
};

} // namespace kite
