/*
 * Compares a particle's speed with a threshold and answers whether the condition holds. The
 * threshold is scaled by the system at each check, so the stored attribute stays as it was set and
 * a change of scale counts from the next check.
 */
#include "kite/particle3d/events/FxOnVelocityObserver.h"

#include "kite/particle3d/core/FxSystemContext.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

// Within one per cent of the larger magnitude.
bool fxOnVelocityAlmostEquals(double a, double b)
{
    // The tolerance grows with the speeds: against 200, 199 matches and 197 does not, as the
    // allowance is about 2.
    const double larger = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    return std::fabs(a - b) <= static_cast<double>(0.01f) * larger;
}

} // namespace

FxOnVelocityObserver::FxOnVelocityObserver()
{
    _observerType = "OnVelocity";
}

FxOnVelocityObserver::~FxOnVelocityObserver() {}

FxOnVelocityObserver* FxOnVelocityObserver::create()
{
    auto* observer = new (std::nothrow) FxOnVelocityObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

bool FxOnVelocityObserver::observe(FxParticle3D* particle, float /*deltaTime*/)
{
    if (!particle)
        return false;
    // Without a system the scale is 1. A scale of 2 turns a threshold of 100 into 200.
    const float scaleVelocity = _particleSystem ? _particleSystem->getParticleSystemScaleVelocity() : 1.f;
    const float threshold = scaleVelocity * _attributes.threshold;
    const float speed = particle->calculateVelocity();
    switch (_attributes.compare) {
    case CO_GREATER_THAN:
        return speed > threshold;
    case CO_LESS_THAN:
        return speed < threshold;
    case CO_EQUALS:
        return fxOnVelocityAlmostEquals(speed, threshold);
    }
    return false;
}

void FxOnVelocityObserver::copyAttributesTo(FxObserver* observer)
{
    FxObserver::copyAttributesTo(observer);
    static_cast<FxOnVelocityObserver*>(observer)->_attributes = _attributes;
}

} // namespace kite
