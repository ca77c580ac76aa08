/*
 * Changes a particle's width, height and depth by a rate times the elapsed time. An update takes
 * one of two paths: once the XYZ rate has been set it drives all three axes and the single-axis
 * rates are ignored, otherwise each axis follows its own rate if that one was set. The setters
 * store a rate and raise the flag that the update tests, and the affector holds its four
 * attributes until it replaces them or is destroyed.
 */
#include "kite/particle3d/affectors/FxScaleAffector.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxDynamicAttributeHelper.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

namespace {

// The slot takes over the caller's reference without retaining it. Without the identity check,
// storing the attribute already held would release it and then keep it.
void fxScaleReplace(FxDynamicAttribute*& slot, FxDynamicAttribute* attribute)
{
    if (slot == attribute)
        return;
    if (slot)
        slot->release();
    slot = attribute;
}

FxDynamicAttribute* fxScaleCloneOf(FxDynamicAttribute* attribute)
{
    return attribute ? attribute->clone() : nullptr;
}

} // namespace

// The default rates of 1 have no effect on their own: the flags start false, so an update reads a
// rate only after its setter has run.
FxScaleAffector::FxScaleAffector()
    : _dynScaleX(new (std::nothrow) FxDynamicAttributeFixed(1.f))
    , _dynScaleY(new (std::nothrow) FxDynamicAttributeFixed(1.f))
    , _dynScaleZ(new (std::nothrow) FxDynamicAttributeFixed(1.f))
    , _dynScaleXYZ(new (std::nothrow) FxDynamicAttributeFixed(1.f))
{
    _affectorType = "Scale";
}

FxScaleAffector::~FxScaleAffector()
{
    for (FxDynamicAttribute* attribute : {_dynScaleX, _dynScaleY, _dynScaleZ, _dynScaleXYZ})
        if (attribute)
            attribute->release();
}

FxScaleAffector* FxScaleAffector::create()
{
    auto* affector = new (std::nothrow) FxScaleAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxScaleAffector::setDynScaleX(FxDynamicAttribute* dynScaleX)
{
    fxScaleReplace(_dynScaleX, dynScaleX);
    _dynScaleXSet = true;
}

void FxScaleAffector::setDynScaleY(FxDynamicAttribute* dynScaleY)
{
    fxScaleReplace(_dynScaleY, dynScaleY);
    _dynScaleYSet = true;
}

void FxScaleAffector::setDynScaleZ(FxDynamicAttribute* dynScaleZ)
{
    fxScaleReplace(_dynScaleZ, dynScaleZ);
    _dynScaleZSet = true;
}

void FxScaleAffector::setDynScaleXYZ(FxDynamicAttribute* dynScaleXYZ)
{
    fxScaleReplace(_dynScaleXYZ, dynScaleXYZ);
    _dynScaleXYZSet = true;
}

float FxScaleAffector::calculateScale(FxDynamicAttribute* dynScale, FxParticle3D* particle)
{
    if (!particle)
        return 0.f;
    FxSystemContext* system = getFxParticleSystem();
    // Without a particle system the rate falls back to the particle's time fraction, even when the
    // system clock was asked for.
    if (_sinceStartSystem && system)
        return FxDynamicAttributeHelper::calculate(dynScale, system->getTimeElapsedSinceStart(), 0.f);
    return FxDynamicAttributeHelper::calculate(dynScale, particle->timeFraction, 0.f);
}

void FxScaleAffector::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    float width = 0.f;
    float height = 0.f;
    float depth = 0.f;
    if (_dynScaleXYZSet) {
        const float ds = calculateScale(_dynScaleXYZ, particle) * deltaTime * calculateAffectSpecialisationFactor(particle);
        // With width 2, rate 3, a time step of 0.1, factor 1 and an x scale of 2, the new width is
        // 2 + 0.3 * 2 = 2.6.
        width = particle->width + ds * _affectorScale.x;
        height = particle->height + ds * _affectorScale.y;
        depth = particle->depth + ds * _affectorScale.z;
    } else {
        // An axis whose rate was not set stays at 0 here, which leaves that dimension alone. A
        // shrink past zero ends the same way: width 2 at rate -30 over 0.1 gives -1, is passed as
        // 0, and the particle stays 2 wide.
        if (_dynScaleXSet)
            width = particle->width + calculateScale(_dynScaleX, particle) * deltaTime * _affectorScale.x;
        if (_dynScaleYSet)
            height = particle->height + calculateScale(_dynScaleY, particle) * deltaTime * _affectorScale.y;
        if (_dynScaleZSet)
            depth = particle->depth + calculateScale(_dynScaleZ, particle) * deltaTime * _affectorScale.z;
    }
    // A 0 keeps the dimension: a particle keeps its last positive size.
    particle->setOwnDimensions(width > 0.f ? width : 0.f, height > 0.f ? height : 0.f, depth > 0.f ? depth : 0.f);
}

void FxScaleAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* scale = static_cast<FxScaleAffector*>(affector);
    if (scale == this)
        return;
    // The slots are filled directly because the setters would mark every rate as set; the flags
    // are then copied as they are.
    fxScaleReplace(scale->_dynScaleX, fxScaleCloneOf(_dynScaleX));
    fxScaleReplace(scale->_dynScaleY, fxScaleCloneOf(_dynScaleY));
    fxScaleReplace(scale->_dynScaleZ, fxScaleCloneOf(_dynScaleZ));
    fxScaleReplace(scale->_dynScaleXYZ, fxScaleCloneOf(_dynScaleXYZ));
    static_cast<FxScaleAffectorAttributes&>(*scale) = *this;
}

} // namespace kite
