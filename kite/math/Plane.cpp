/*
 * Stores a plane in normalised form and classifies points against it by signed distance.
 */
#include "kite/math/Plane.h"

#include <cmath>

namespace kite {

Plane::Plane()
    : _normal(0.0f, 0.0f, 1.0f)
    , _dist(0.0f)
{}

void Plane::initPlane(const Vec3& normal, float dist)
{
    const float inverseLength = 1.0f / std::sqrt(normal.dot(normal));
    _normal = normal * inverseLength;
    _dist = dist * inverseLength;
}

PointSide Plane::getSide(const Vec3& point) const
{
    // Compared exactly, without tolerance, so rounding can put a point meant to lie in the plane
    // on either side.
    const float d = _normal.dot(point) - _dist;
    if (d > 0.0f)
        return PointSide::FRONT_PLANE;
    if (d < 0.0f)
        return PointSide::BEHIND_PLANE;
    return PointSide::IN_PLANE;
}

} // namespace kite
