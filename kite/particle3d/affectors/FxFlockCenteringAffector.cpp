#include "kite/particle3d/affectors/FxFlockCenteringAffector.h"

#include "kite/particle3d/core/FxParticle3D.h"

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

void FxFlockCenteringAffector::preUpdateAffector(float /*deltaTime*/)
{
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
    particle->direction += (_average - particle->position) * deltaTime;
}

void FxFlockCenteringAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* flock = static_cast<FxFlockCenteringAffector*>(affector);
    static_cast<FxFlockCenteringAffectorAttributes&>(*flock) = *this;
}

} // namespace kite
