/*
 * Starts an affector enabled and without a system; its update leaves particles unchanged until a
 * subclass overrides it.
 */
#include "kite/particle3d/core/Particle3DAffector.h"

namespace kite {

Particle3DAffector::Particle3DAffector()
    : _particleSystem(nullptr)
    , _enabled(true)
{}

Particle3DAffector::~Particle3DAffector()
{
    _particleSystem = nullptr;
}

void Particle3DAffector::updateAffector(Particle3D* /*particle*/, float /*deltaTime*/) {}

} // namespace kite
