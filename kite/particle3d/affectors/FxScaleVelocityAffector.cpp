/*
 * Lengthens or shortens a particle's direction vector by a rate times the elapsed time, keeping
 * the line it moves along. The rate comes from one owned attribute, read at the system's time or
 * at the particle's time fraction. The new direction is worked out in full first, so that the flip
 * check can still drop it and leave the particle untouched.
 */
#include "kite/particle3d/affectors/FxScaleVelocityAffector.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxDynamicAttributeHelper.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

namespace {

bool fxScaleVelocityFlipped(float before, float after)
{
    // Reaching or leaving exactly zero is not a flip; only a change of sign is.
    return (after > 0.f && before < 0.f) || (after < 0.f && before > 0.f);
}

} // namespace

FxScaleVelocityAffector::FxScaleVelocityAffector()
    : _dynScaleVelocity(new (std::nothrow) FxDynamicAttributeFixed(1.f))
{
    _affectorType = "ScaleVelocity";
}

FxScaleVelocityAffector::~FxScaleVelocityAffector()
{
    if (_dynScaleVelocity)
        _dynScaleVelocity->release();
}

FxScaleVelocityAffector* FxScaleVelocityAffector::create()
{
    auto* affector = new (std::nothrow) FxScaleVelocityAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxScaleVelocityAffector::setDynScaleVelocity(FxDynamicAttribute* dynScaleVelocity)
{
    // Releasing first would drop the very attribute that is about to be kept.
    if (dynScaleVelocity == _dynScaleVelocity)
        return;
    if (_dynScaleVelocity)
        _dynScaleVelocity->release();
    _dynScaleVelocity = dynScaleVelocity;
}

void FxScaleVelocityAffector::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    FxSystemContext* system = getFxParticleSystem();
    const float x = (_sinceStartSystem && system) ? system->getTimeElapsedSinceStart() : particle->timeFraction;
    const float ds = FxDynamicAttributeHelper::calculate(_dynScaleVelocity, x, 0.f) * deltaTime;
    const float length = particle->direction.length();
    // Guards the division by the length below; written so that a NaN length also returns.
    if (!(length > 0.f))
        return;
    // Dividing by the length makes ds an absolute change of speed: direction (3, 4, 0) with ds -1
    // becomes (2.4, 3.2, 0), so the length goes from 5 to 4. With ds -6 it becomes (-0.6, -0.8,
    // 0), which counts as a flip.
    const Vec3 changed = particle->direction + particle->direction * (ds / length);
    if (_stopAtFlip) {
        const Vec3& d = particle->direction;
        if (fxScaleVelocityFlipped(d.x, changed.x) || fxScaleVelocityFlipped(d.y, changed.y)
            || fxScaleVelocityFlipped(d.z, changed.z))
            return;
    }
    particle->direction = changed;
}

void FxScaleVelocityAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<FxScaleVelocityAffector*>(affector);
    if (!target || target == this)
        return;
    static_cast<FxScaleVelocityAffectorAttributes&>(*target) = *this;
    target->setDynScaleVelocity(_dynScaleVelocity ? _dynScaleVelocity->clone() : nullptr);
}

} // namespace kite
