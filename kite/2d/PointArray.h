#pragma once
// An ordered list of control points for cardinal splines, and the spline
// itself between four of them.

#include <vector>

#include "base/Ref.h"
#include "math/Vec2.h"

namespace kite {

class PointArray : public Ref
{
public:
    // An autoreleased empty array with room for `capacity` points; null on failure.
    static PointArray* create(size_t capacity);

    PointArray() = default;
    ~PointArray() override = default;

    void addControlPoint(const Vec2& point) { _points.push_back(point); }
    // The number of control points.
    size_t count() const { return _points.size(); }
    // The point at `index` clamped to 0 .. count - 1; (0, 0) for an empty array.
    Vec2 getControlPointAtIndex(long index) const;

    const std::vector<Vec2>& getControlPoints() const { return _points; }

private:
    std::vector<Vec2> _points;
};

// The cardinal spline through p1 and p2 (p0 and p3 shape the ends) at t in
// 0 .. 1; tension 0.5 gives a Catmull-Rom curve.
Vec2 ktCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

} // namespace kite
