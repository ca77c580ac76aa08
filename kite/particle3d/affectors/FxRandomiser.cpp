/*
 * Adds random offsets to particles in frames where a time step has run out. The pre-update counts
 * time while particles are alive and raises _updateNow, the particle updates act while it is up,
 * and the post-update lowers it, so a whole pass shares one decision. The size of an offset does
 * not depend on the frame time.
 */
#include "kite/particle3d/affectors/FxRandomiser.h"

#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

#include <new>

namespace kite {

const Vec3 FxRandomiser::DEFAULT_MAX_DEVIATION(0.f, 0.f, 0.f);

FxRandomiser::FxRandomiser()
    : _timeSinceLastUpdate(0.f)
    , _timeStep(0.f)
    , _updateNow(true)
{
    _maxDeviationX = DEFAULT_MAX_DEVIATION.x;
    _maxDeviationY = DEFAULT_MAX_DEVIATION.y;
    _maxDeviationZ = DEFAULT_MAX_DEVIATION.z;
}

FxRandomiser::~FxRandomiser() {}

FxRandomiser* FxRandomiser::create()
{
    auto* affector = new (std::nothrow) FxRandomiser();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxRandomiser::setTimeStep(float timeStep)
{
    _timeStep = timeStep;
    // With the timer starting full, a step of 0.5 is exceeded by the next frame with live
    // particles: 0.5 + 0.02 raises an update and leaves 0.02.
    _timeSinceLastUpdate = timeStep;
}

void FxRandomiser::preUpdateAffector(float deltaTime)
{
    FxSystemContext* system = getFxParticleSystem();
    if (!system || system->getAliveParticleCount() < 1)
        return;
    _timeSinceLastUpdate += deltaTime;
    if (_timeSinceLastUpdate > _timeStep) {
        // At most one step comes off per frame, so time piled up by a long frame raises updates in
        // the following ones.
        _timeSinceLastUpdate -= _timeStep;
        _updateNow = true;
    }
}

void FxRandomiser::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    if (!_updateNow)
        return;
    if (_randomDirection) {
        const float sx = FxUtil::randomSigned();
        const float sy = FxUtil::randomSigned();
        const float sz = FxUtil::randomSigned();
        particle->direction += Vec3(_maxDeviationX * sx, _maxDeviationY * sy, _maxDeviationZ * sz);
    } else {
        // Being frozen matters in this branch only; a random direction still reaches frozen
        // particles.
        if (particle->frozen)
            return;
        const float sx = FxUtil::randomSigned();
        const float sy = FxUtil::randomSigned();
        const float sz = FxUtil::randomSigned();
        particle->position += Vec3(_affectorScale.x * _maxDeviationX * sx, _affectorScale.y * _maxDeviationY * sy,
                                   _affectorScale.z * _maxDeviationZ * sz);
    }
}

void FxRandomiser::postUpdateAffector(float /*deltaTime*/)
{
    _updateNow = false;
}

void FxRandomiser::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<FxRandomiser*>(affector);
    if (!target)
        return;
    static_cast<FxRandomiserAttributes&>(*target) = *this;
    // Going through the setter makes the target's timer start full as well.
    target->setTimeStep(_timeStep);
}

} // namespace kite
