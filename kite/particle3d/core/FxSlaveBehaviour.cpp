/*
 * Makes a particle copy the position and direction of a master particle at each behaviour update.
 */
#include "kite/particle3d/core/FxSlaveBehaviour.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

FxSlaveBehaviour::FxSlaveBehaviour()
    : _masterParticle(nullptr)
{
    _behaviourType = "Slave";
}

FxSlaveBehaviour::~FxSlaveBehaviour() {}

FxSlaveBehaviour* FxSlaveBehaviour::create()
{
    auto* behaviour = new (std::nothrow) FxSlaveBehaviour();
    if (behaviour)
        behaviour->autorelease();
    return behaviour;
}

FxBehaviour* FxSlaveBehaviour::clone()
{
    FxSlaveBehaviour* copy = create();
    if (copy)
        copyAttributesTo(copy);
    return copy;
}

void FxSlaveBehaviour::updateBehaviour(FxParticle3D* particle, float /*deltaTime*/)
{
    // Without a live master the particle keeps its last position and direction. The flag is read
    // through the pointer, so the master's record must still exist after it expires.
    if (!_masterParticle || _masterParticle->hasEventFlags(FxParticle3D::PEF_EXPIRED))
        return;
    particle->position = _masterParticle->position;
    particle->direction = _masterParticle->direction;
}

} // namespace kite
