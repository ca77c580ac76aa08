/*
 * Adds to a particle's direction a push towards the affector's derived position, scaled by
 * gravity, both masses and the system's velocity scale. The position is refreshed once before the
 * particle updates, which read the stored value.
 */
#include "kite/particle3d/affectors/FxGravityAffector.h"

#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

FxGravityAffector::FxGravityAffector() {}

FxGravityAffector::~FxGravityAffector() {}

FxGravityAffector* FxGravityAffector::create()
{
    auto* affector = new (std::nothrow) FxGravityAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxGravityAffector::preUpdateAffector(float /*deltaTime*/)
{
    // The centre of attraction follows the system.
    getDerivedPosition();
}

void FxGravityAffector::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    const Vec3 offset = _derivedPosition - particle->position;
    // Squared length: the push along the unnormalised offset falls off as
    // 1 / distance without a square root.
    const float lengthSquared = offset.dot(offset);
    FxSystemContext* system = getFxParticleSystem();
    const float scaleVelocity = system ? system->getParticleSystemScaleVelocity() : 1.f;
    // At the centre there is no direction to pull in and the division would be by 0. With the
    // other factors at 1, an offset of length 2 gives a force of 0.25 and a push of length 0.5.
    if (lengthSquared > 0.f) {
        const float force = scaleVelocity * _gravity * particle->mass * _mass / lengthSquared;
        particle->direction += offset * force * deltaTime * calculateAffectSpecialisationFactor(particle);
    }
}

void FxGravityAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    if (auto* target = dynamic_cast<FxGravityAffector*>(affector))
        static_cast<FxGravityAffectorAttributes&>(*target) = *this;
}

} // namespace kite
