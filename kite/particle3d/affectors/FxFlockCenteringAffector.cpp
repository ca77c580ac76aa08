#include "kite/particle3d/affectors/FxFlockCenteringAffector.h"

#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kite {

FxFlockCenteringAffector::FxFlockCenteringAffector()
{
    _affectorType = "FlockCentering";
}

FxFlockCenteringAffector::~FxFlockCenteringAffector() {}

FxFlockCenteringAffector* FxFlockCenteringAffector::create()
{
    auto* affector = new (std::nothrow) FxFlockCenteringAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

float FxFlockCenteringAffector::steeringStep(float deltaTime)
{
    if (deltaTime == _steeringTime)
        return _steeringStep;
    _steeringTime = deltaTime;
    _steeringStep = deltaTime;
    FxSystemContext* system = getFxParticleSystem();
    if (!system || !(deltaTime > 0.f))
        return _steeringStep;
    // A unit of direction moves a particle this far in the frame along the
    // axis the system stretches most.
    const Vec3& scale = system->getDerivedScale();
    const float move = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)})
        * std::fabs(system->getParticleSystemScaleVelocity()) * deltaTime;
    // Steering by deltaTime moves it move x deltaTime of its way to the mean.
    if (move * deltaTime > 1.f)
        _steeringStep = 1.f / move;
    return _steeringStep;
}

void FxFlockCenteringAffector::preUpdateAffector(float deltaTime)
{
    // The system's scale may have changed since the last frame.
    _steeringTime = -1.f;
    steeringStep(deltaTime);
    if (_count == 0.f)
        _average = getDerivedPosition();
    else
        _average = _sum * (1.f / _count);
    _sum.set(0.f, 0.f, 0.f);
    _count = 0.f;
}

void FxFlockCenteringAffector::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    _sum += particle->position;
    _count += 1.f;
    particle->direction += (_average - particle->position) * steeringStep(deltaTime);
}

void FxFlockCenteringAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* flock = static_cast<FxFlockCenteringAffector*>(affector);
    static_cast<FxFlockCenteringAffectorAttributes&>(*flock) = *this;
}

} // namespace kite
