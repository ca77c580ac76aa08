#pragma once
// A Catmull-Rom spline through control points, evaluated as a cubic
// Hermite curve segment by segment.

#include "kite/math/Mat4.h"
#include "kite/math/Vec3.h"

#include <vector>

namespace kite {

class FxSimpleSpline
{
public:
    FxSimpleSpline();

    // Appends a point; with auto-calculation the tangents follow.
    void addPoint(const Vec3& p);
    const Vec3& getPoint(unsigned short index) const;
    unsigned short getNumPoints() const { return static_cast<unsigned short>(_points.size()); }
    void clear();
    // The point at t in [0, 1] over the whole spline (t is clamped).
    Vec3 interpolate(float t) const;
    // The point at t in [0, 1] between point fromIndex and the next one.
    // An empty spline or an index past the points answers (0, 0, 0).
    Vec3 interpolate(unsigned int fromIndex, float t) const;
    void setAutoCalculate(bool autoCalculate) { _autoCalculate = autoCalculate; }
    // Catmull-Rom tangents; a spline whose ends meet is treated as closed.
    void recalcTangents();

private:
    bool _autoCalculate;
    std::vector<Vec3> _points;
    std::vector<Vec3> _tangents;
    // The Hermite basis.
    Mat4 _coefficients;
};

} // namespace kite
