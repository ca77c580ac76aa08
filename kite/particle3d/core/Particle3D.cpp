/*
 * Starts a particle at the origin, unrotated, white, one unit large and with the full texture
 * range.
 */
#include "kite/particle3d/core/Particle3D.h"

namespace kite {

Particle3D::Particle3D()
    : position(0.f, 0.f, 0.f)
    , orientation(Quaternion::identity())
    , color(1.f, 1.f, 1.f, 1.f)
    , lowerLeftUV(0.f, 0.f)
    , upperRightUV(1.f, 1.f)
    , width(1.f)
    , height(1.f)
    , depth(1.f)
{
}

Particle3D::~Particle3D() {}

} // namespace kite
