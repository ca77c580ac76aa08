/*
 * Compares a particle's position with a threshold per axis and fires as soon as one enabled axis
 * matches. An axis takes part only after its threshold has been set; choosing a comparison
 * operator alone does not enable it.
 */
#include "kite/particle3d/events/FxOnPositionObserver.h"

#include <new>

namespace kite {

namespace {

bool fxOnPositionHolds(int op, float value, float threshold)
{
    switch (op) {
    case FxOnPositionObserver::CO_GREATER_THAN:
        return value > threshold;
    case FxOnPositionObserver::CO_LESS_THAN:
        return value < threshold;
    case FxOnPositionObserver::CO_EQUALS:
        // Exact float equality, so a particle that steps past the threshold between frames does
        // not match.
        return value == threshold;
    }
    // An operator value outside the enum does not match.
    return false;
}

} // namespace

const Vec3 FxOnPositionObserver::DEFAULT_POSITION_THRESHOLD(0.f, 0.f, 0.f);

FxOnPositionObserver::FxOnPositionObserver()
{
    _observerType = "OnPosition";
}

FxOnPositionObserver::~FxOnPositionObserver() {}

FxOnPositionObserver* FxOnPositionObserver::create()
{
    auto* observer = new (std::nothrow) FxOnPositionObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

void FxOnPositionObserver::setPositionXThreshold(float threshold)
{
    // Stored unscaled; observe applies the scale, so a later rescale needs no update here.
    _attributes.positionThreshold.x = threshold;
    _attributes.comparePositionXSet = true;
}

void FxOnPositionObserver::setPositionYThreshold(float threshold)
{
    _attributes.positionThreshold.y = threshold;
    _attributes.comparePositionYSet = true;
}

void FxOnPositionObserver::setPositionZThreshold(float threshold)
{
    _attributes.positionThreshold.z = threshold;
    _attributes.comparePositionZSet = true;
}

bool FxOnPositionObserver::observe(FxParticle3D* particle, float /*deltaTime*/)
{
    if (!particle)
        return false;
    const Vec3& p = particle->position;
    const Attributes& a = _attributes;
    // With threshold 10, scale 2 and greater-than, x must exceed 20. A match returns at once, so
    // the axes combine as "or", not "and".
    if (a.comparePositionXSet && fxOnPositionHolds(a.comparePositionX, p.x, a.positionThreshold.x * _observerScale.x))
        return true;
    if (a.comparePositionYSet && fxOnPositionHolds(a.comparePositionY, p.y, a.positionThreshold.y * _observerScale.y))
        return true;
    return a.comparePositionZSet
           && fxOnPositionHolds(a.comparePositionZ, p.z, a.positionThreshold.z * _observerScale.z);
}

void FxOnPositionObserver::copyAttributesTo(FxObserver* observer)
{
    FxObserver::copyAttributesTo(observer);
    // Carries the enabled marks along with the thresholds, so the copy compares the same axes.
    static_cast<FxOnPositionObserver*>(observer)->_attributes = _attributes;
}

} // namespace kite
