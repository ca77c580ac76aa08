#pragma once
// A plane: the points p with _normal . p = _dist.

#include "kite/math/Vec3.h"

namespace kite {

enum class PointSide
{
    IN_PLANE = 0,
    FRONT_PLANE = 1,
    BEHIND_PLANE = 2,
};

class Plane
{
public:
    // Normal (0, 0, 1), distance 0.
    Plane();

    // Stores the normal scaled to unit length and the distance scaled alike;
    // a zero normal gives infinities (no check).
    void initPlane(const Vec3& normal, float dist);

    // FRONT_PLANE on the side the normal points to, BEHIND_PLANE on the other.
    PointSide getSide(const Vec3& point) const;

    Vec3 _normal;
    float _dist;
};

} // namespace kite
