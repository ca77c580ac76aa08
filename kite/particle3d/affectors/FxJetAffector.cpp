/*
 * Changes a particle's speed by growing or shrinking its direction vector in proportion to itself,
 * at a rate read from an attribute at the particle's time fraction. The affector owns that
 * attribute and gives copies a clone.
 */
#include "kite/particle3d/affectors/FxJetAffector.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

FxJetAffector::FxJetAffector()
    : _scaled(0.f)
    , _dynAcceleration(new FxDynamicAttributeFixed(1.f))
{
}

FxJetAffector::~FxJetAffector()
{
    if (_dynAcceleration)
        _dynAcceleration->release();
}

FxJetAffector* FxJetAffector::create()
{
    auto* affector = new (std::nothrow) FxJetAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxJetAffector::setDynAcceleration(FxDynamicAttribute* dynAcceleration)
{
    if (dynAcceleration == _dynAcceleration)
        return;
    if (_dynAcceleration)
        _dynAcceleration->release();
    _dynAcceleration = dynAcceleration;
}

void FxJetAffector::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    _scaled = (_dynAcceleration ? _dynAcceleration->getValue(particle->timeFraction) : 0.f) * deltaTime;
    // Scaling a zero vector would leave it at zero, hence the emission direction. Otherwise the
    // direction is multiplied by 1 + _scaled: an acceleration of 2 over 0.1 turns (5, 0, 0) into
    // (6, 0, 0).
    if (particle->direction == Vec3(0.f, 0.f, 0.f))
        particle->direction += particle->emissionDirection * _scaled;
    else
        particle->direction += particle->direction * _scaled;
}

void FxJetAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* jet = static_cast<FxJetAffector*>(affector);
    if (jet != this)
        jet->setDynAcceleration(_dynAcceleration ? _dynAcceleration->clone() : nullptr);
}

} // namespace kite
