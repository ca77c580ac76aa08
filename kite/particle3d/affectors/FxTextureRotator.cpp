/*
 * Gives each particle a texture rotation and a rotation speed at emission, then turns it further
 * at each update. The start angle is read at the system's time and the speed at the particle's
 * time fraction. While it updates, a particle uses either the speed stored at emission or one read
 * afresh from the attribute, as _useOwnRotationSpeed says.
 */
#include "kite/particle3d/affectors/FxTextureRotator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxDynamicAttributeHelper.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

namespace {

// Takes over the caller's reference; a null attribute empties the slot. Storing the attribute
// already held must do nothing, since releasing it would drop what the slot keeps.
void fxTextureRotatorReplace(FxDynamicAttribute*& slot, FxDynamicAttribute* attribute)
{
    if (slot == attribute)
        return;
    if (slot)
        slot->release();
    slot = attribute;
}

} // namespace

FxTextureRotator::FxTextureRotator()
    : _scaledRotationSpeed(0.f)
    , _twoPiRad(6.2831855f)
    , _dynRotation(new (std::nothrow) FxDynamicAttributeFixed(0.f))
    , _dynRotationSpeed(new (std::nothrow) FxDynamicAttributeFixed(10.f))
{
    _affectorType = "TextureRotator";
}

FxTextureRotator::~FxTextureRotator()
{
    if (_dynRotation)
        _dynRotation->release();
    if (_dynRotationSpeed)
        _dynRotationSpeed->release();
}

FxTextureRotator* FxTextureRotator::create()
{
    auto* affector = new (std::nothrow) FxTextureRotator();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxTextureRotator::setRotation(FxDynamicAttribute* dynRotation)
{
    fxTextureRotatorReplace(_dynRotation, dynRotation);
}

void FxTextureRotator::setRotationSpeed(FxDynamicAttribute* dynRotationSpeed)
{
    fxTextureRotatorReplace(_dynRotationSpeed, dynRotationSpeed);
}

void FxTextureRotator::initParticleForEmission(FxParticle3D* particle)
{
    FxSystemContext* system = getFxParticleSystem();
    // Without a system the start angle is read at time 0.
    const float time = system ? system->getTimeElapsedSinceStart() : 0.f;
    particle->zRotation = FxDynamicAttributeHelper::calculate(_dynRotation, time, 0.f);
    particle->zRotationSpeed = FxDynamicAttributeHelper::calculate(_dynRotationSpeed, particle->timeFraction, 0.f);
}

void FxTextureRotator::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    // The stored speed stays fixed for the particle's life unless other code changes it, while a
    // fresh read lets the speed vary as the time fraction moves on.
    const float speed = _useOwnRotationSpeed
                            ? particle->zRotationSpeed
                            : FxDynamicAttributeHelper::calculate(_dynRotationSpeed, particle->timeFraction, 0.f);
    _scaledRotationSpeed = speed * deltaTime;
    particle->zRotation += _scaledRotationSpeed;
    // Takes off a full turn in radians once the angle passes it: 6.2 at speed 10 over 0.1 reaches
    // 7.2 and becomes about 0.917.
    if (particle->zRotation > _twoPiRad)
        particle->zRotation -= _twoPiRad;
}

void FxTextureRotator::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* rotator = static_cast<FxTextureRotator*>(affector);
    // Copying onto itself would only swap its attributes for clones of themselves.
    if (rotator == this)
        return;
    // Each rotator releases its own attributes when destroyed, so the target gets clones instead
    // of the same pointers.
    fxTextureRotatorReplace(rotator->_dynRotation, _dynRotation ? _dynRotation->clone() : nullptr);
    fxTextureRotatorReplace(rotator->_dynRotationSpeed, _dynRotationSpeed ? _dynRotationSpeed->clone() : nullptr);
    static_cast<FxTextureRotatorAttributes&>(*rotator) = *this;
}

} // namespace kite
