/*
 * Supplies the do-nothing hooks that concrete behaviours override, and the copying of shared
 * settings that their clones can build on.
 */
#include "kite/particle3d/core/FxBehaviour.h"

namespace kite {

FxBehaviour::FxBehaviour()
    : _particleSystem(nullptr)
{}

FxBehaviour::~FxBehaviour() {}

void FxBehaviour::notifyRescaled(const Vec3& scale)
{
    _behaviourScale = scale;
}

void FxBehaviour::prepare() {}

void FxBehaviour::unPrepare() {}

void FxBehaviour::updateBehaviour(FxParticle3D* /*particle*/, float /*deltaTime*/) {}

void FxBehaviour::initParticleForEmission(FxParticle3D* /*particle*/) {}

void FxBehaviour::initParticleForExpiration(FxParticle3D* /*particle*/, float /*timeElapsed*/) {}

void FxBehaviour::copyAttributesTo(FxBehaviour* behaviour)
{
    // Only the settings struct is assigned, so the target keeps its own reference count. The
    // system pointer is copied without being retained.
    static_cast<FxBehaviourAttributes&>(*behaviour) = *this;
    behaviour->_particleSystem = _particleSystem;
}

} // namespace kite
