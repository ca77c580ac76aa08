/*
 * Stores spline control points and evaluates one curve segment; the clamped lookup repeats the end
 * points for neighbours past either end.
 */
#include "2d/PointArray.h"

#include <new>

namespace kite {

PointArray* PointArray::create(size_t capacity)
{
    PointArray* points = new (std::nothrow) PointArray();
    if (!points)
        return nullptr;
    points->_points.reserve(capacity);
    points->autorelease();
    return points;
}

Vec2 PointArray::getControlPointAtIndex(long index) const
{
    if (_points.empty())
        return Vec2::ZERO;
    if (index < 0)
        index = 0;
    const long last = static_cast<long>(_points.size()) - 1;
    return _points[static_cast<size_t>(index > last ? last : index)];
}

Vec2 ktCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1.0f - tension) / 2.0f;

    // The four weights add up to 1 for any t. At t = 0 they are 0, 1, 0, 0 and at t = 1 they are
    // 0, 0, 1, 0, so segments sharing a point join there.
    const float b1 = s * (-t3 + 2.0f * t2 - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);

    return Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

} // namespace kite
