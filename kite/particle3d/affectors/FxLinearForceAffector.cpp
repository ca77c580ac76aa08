/*
 * Changes particle directions by a force vector, added or averaged in; the pre-update must run
 * first, as adding uses the vector it has scaled by the frame time.
 */
#include "kite/particle3d/affectors/FxLinearForceAffector.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

FxLinearForceAffector::FxLinearForceAffector() {}

FxLinearForceAffector::~FxLinearForceAffector() {}

FxLinearForceAffector* FxLinearForceAffector::create()
{
    auto* affector = new (std::nothrow) FxLinearForceAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxLinearForceAffector::preUpdateAffector(float deltaTime)
{
    _scaledVector = _forceAttributes.forceVector * deltaTime;
}

void FxLinearForceAffector::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    // Averaging halves the gap to the force vector on each update, whatever the frame time: 8 with
    // a force of 2 becomes 5, then 3.5.
    if (_forceAttributes.forceApplication == FA_ADD)
        particle->direction += _scaledVector * calculateAffectSpecialisationFactor(particle);
    else
        particle->direction = (particle->direction + _forceAttributes.forceVector) * 0.5f;
}

} // namespace kite
