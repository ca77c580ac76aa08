/*
 * Compares a time in seconds-like units of the system with a threshold and answers whether the
 * condition holds. The time is either a particle's age or the system's time since start, as
 * sinceStartSystem chooses. preUpdateObserver covers the frames without live particles, and
 * observe does the comparing for both paths.
 */
#include "kite/particle3d/events/FxOnTimeObserver.h"

#include "kite/particle3d/core/FxSystemContext.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

// Within one per cent of the larger magnitude.
bool fxOnTimeAlmostEquals(double a, double b)
{
    // The tolerance scales with the values: against 2, 1.99 matches (0.01 within about 0.02) and
    // 1.97 does not. Against 0 only 0 itself matches.
    const double larger = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    return std::fabs(a - b) <= static_cast<double>(0.01f) * larger;
}

} // namespace

FxOnTimeObserver::FxOnTimeObserver()
{
    _observerType = "OnTime";
}

FxOnTimeObserver::~FxOnTimeObserver() {}

FxOnTimeObserver* FxOnTimeObserver::create()
{
    auto* observer = new (std::nothrow) FxOnTimeObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

void FxOnTimeObserver::preUpdateObserver(float deltaTime)
{
    FxObserver::preUpdateObserver(deltaTime);
    // With no live particle the check is made here with a null one; observe then answers false
    // unless it uses the system's time.
    if (_particleSystem && _particleSystem->getAliveParticleCount() <= 0)
        handleObserve(nullptr, deltaTime);
}

bool FxOnTimeObserver::observe(FxParticle3D* particle, float /*deltaTime*/)
{
    float value = 0.f;
    if (_attributes.sinceStartSystem) {
        if (!_particleSystem)
            return false;
        value = _particleSystem->getTimeElapsedSinceStart();
    } else {
        if (!particle)
            return false;
        // The age is the full lifetime less what is left: 5 in all with 3 left gives 2.
        value = particle->totalTimeToLive - particle->timeToLive;
    }
    const float threshold = _attributes.threshold;
    switch (_attributes.compare) {
    case CO_GREATER_THAN:
        return value > threshold;
    case CO_LESS_THAN:
        return value < threshold;
    case CO_EQUALS:
        return fxOnTimeAlmostEquals(value, threshold);
    }
    return false;
}

void FxOnTimeObserver::copyAttributesTo(FxObserver* observer)
{
    FxObserver::copyAttributesTo(observer);
    static_cast<FxOnTimeObserver*>(observer)->_attributes = _attributes;
}

} // namespace kite
