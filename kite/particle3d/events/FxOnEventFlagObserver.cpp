/*
 * Tests a particle against a configurable flag mask, where sibling observers use a fixed flag.
 */
#include "kite/particle3d/events/FxOnEventFlagObserver.h"

#include <new>

namespace kite {

FxOnEventFlagObserver::FxOnEventFlagObserver()
{
    _observerType = "OnEventFlag";
}

FxOnEventFlagObserver::~FxOnEventFlagObserver() {}

FxOnEventFlagObserver* FxOnEventFlagObserver::create()
{
    auto* observer = new (std::nothrow) FxOnEventFlagObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

bool FxOnEventFlagObserver::observe(FxParticle3D* particle, float /*deltaTime*/)
{
    return particle && particle->hasEventFlags(_eventFlag);
}

void FxOnEventFlagObserver::copyAttributesTo(FxObserver* observer)
{
    FxObserver::copyAttributesTo(observer);
    // The target must already be an event-flag observer, as the cast is unchecked.
    auto* target = static_cast<FxOnEventFlagObserver*>(observer);
    // Casting to the attributes base limits this assignment to the mask.
    static_cast<FxOnEventFlagObserverAttributes&>(*target) = *this;
}

} // namespace kite
