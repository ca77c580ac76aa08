#pragma once
// A plane as normal . p + d = 0; the normal is kept as given, so distances
// are in units of its length.

#include "kite/math/Vec3.h"

namespace kite {

class FxPlane
{
public:
    FxPlane();

    // The plane through point with the given normal.
    void redefine(const Vec3& normal, const Vec3& point);
    // Signed distance of p, scaled by the normal's length.
    float getDistance(const Vec3& p) const;

    Vec3 normal;
    float d;
};

} // namespace kite
