/*
 * Starts a sphere as a unit sphere at the origin or from given values.
 */
#include "kite/particle3d/affectors/FxSphere.h"

namespace kite {

FxSphere::FxSphere()
    : _centre(0.f, 0.f, 0.f)
    , _radius(1.f)
{
}

FxSphere::FxSphere(const Vec3& centre, float radius)
    : _centre(centre)
    , _radius(radius)
{
}

} // namespace kite
