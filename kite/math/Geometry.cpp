/*
 * Does float arithmetic on sizes and on rectangles kept as an origin plus a size. The far edges
 * are not stored: the tests and merge() derive them through the getMin/getMax calls, and setRect()
 * writes all four numbers together.
 */
#include "kite/math/Geometry.h"

#include <algorithm>
#include <cmath>

namespace kite {

// Size

const Size Size::ZERO(0.0f, 0.0f);

void Size::setSize(float w, float h)
{
    width = w;
    height = h;
}

Size Size::operator+(const Size& right) const
{
    return Size(width + right.width, height + right.height);
}

Size Size::operator-(const Size& right) const
{
    return Size(width - right.width, height - right.height);
}

Size Size::operator*(float a) const
{
    return Size(width * a, height * a);
}

Size Size::operator/(float a) const
{
    return Size(width / a, height / a);
}

// The tolerance is absolute: floats from 1 upward are at least 2^-23 apart, so above 1 only equal
// values pass.
bool Size::equals(const Size& target) const
{
    return std::fabs(width - target.width) < MATH_FLOAT_EPSILON && std::fabs(height - target.height) < MATH_FLOAT_EPSILON;
}

// Rect

const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

Rect::Rect(float x, float y, float width, float height)
{
    setRect(x, y, width, height);
}

void Rect::setRect(float x, float y, float width, float height)
{
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool Rect::equals(const Rect& rect) const
{
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& rect) const
{
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() || rect.getMaxY() < getMinY());
}

// Reads all four bounds before setRect() overwrites them. (0, 0, 2, 2) merged with (5, 1, 1, 4)
// becomes (0, 0, 6, 5); merging a zero rectangle still pulls in the point (0, 0).
void Rect::merge(const Rect& rect)
{
    const float minX = std::min(getMinX(), rect.getMinX());
    const float minY = std::min(getMinY(), rect.getMinY());
    const float maxX = std::max(getMaxX(), rect.getMaxX());
    const float maxY = std::max(getMaxY(), rect.getMaxY());
    setRect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace kite
