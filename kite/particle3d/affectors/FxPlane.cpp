/*
 * Keeps a plane and measures signed distances to it.
 */
#include "kite/particle3d/affectors/FxPlane.h"

namespace kite {

FxPlane::FxPlane()
    : normal(0.f, 0.f, 0.f)
    , d(0.f)
{
}

void FxPlane::redefine(const Vec3& planeNormal, const Vec3& point)
{
    normal = planeNormal;
    // Puts point at distance 0: normal (0, 1, 0) through (0, 5, 0) gives d = -5.
    d = -normal.dot(point);
}

float FxPlane::getDistance(const Vec3& p) const
{
    return normal.dot(p) + d;
}

} // namespace kite
