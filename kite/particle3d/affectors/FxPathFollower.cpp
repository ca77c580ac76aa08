/*
 * Moves a particle by the difference between two spline points, those for its age now and after
 * this frame, so movement from other sources is kept.
 */
#include "kite/particle3d/affectors/FxPathFollower.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <algorithm>
#include <new>

namespace kite {

FxPathFollower::FxPathFollower()
{
    _affectorType = "PathFollower";
}

FxPathFollower::~FxPathFollower() {}

FxPathFollower* FxPathFollower::create()
{
    auto* affector = new (std::nothrow) FxPathFollower();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxPathFollower::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    if (_spline.getNumPoints() == 0)
        return;
    const float total = particle->totalTimeToLive;
    // The negated test also stops a NaN lifetime.
    if (!(total > 0.f))
        return;
    const float lived = total - particle->timeToLive;
    // With a lifetime of 4, 3 left and a frame of 0.5, now is 0.25 and next is 0.375; the cap
    // keeps the last frame from asking for a point beyond 1.
    const float next = std::min((lived + deltaTime) / total, 1.f);
    const float now = lived / total;
    const Vec3 step = _spline.interpolate(next) - _spline.interpolate(now);
    particle->position += Vec3(step.x * _affectorScale.x, step.y * _affectorScale.y, step.z * _affectorScale.z);
}

void FxPathFollower::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* path = static_cast<FxPathFollower*>(affector);
    static_cast<FxPathFollowerAttributes&>(*path) = *this;
}

} // namespace kite
