/*
 * Takes a random draw as the observer's condition, without looking at a particle.
 * preUpdateObserver passes a null particle to handleObserve, which observe can take because it
 * ignores its arguments.
 */
#include "kite/particle3d/events/FxOnRandomObserver.h"

#include "kite/particle3d/core/FxUtil.h"

#include <new>

namespace kite {

FxOnRandomObserver::FxOnRandomObserver()
{
}

FxOnRandomObserver::~FxOnRandomObserver() {}

FxOnRandomObserver* FxOnRandomObserver::create()
{
    auto* observer = new (std::nothrow) FxOnRandomObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

void FxOnRandomObserver::preUpdateObserver(float deltaTime)
{
    FxObserver::preUpdateObserver(deltaTime);
    handleObserve(nullptr, deltaTime);
}

// Empty on purpose of the once-a-frame rule: per-particle updates must not add draws.
void FxOnRandomObserver::updateObserver(FxParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}

bool FxOnRandomObserver::observe(FxParticle3D* /*particle*/, float /*deltaTime*/)
{
    // The comparison is strict, so raising the threshold makes firing rarer.
    return FxUtil::randomUnit() > _threshold;
}

void FxOnRandomObserver::copyAttributesTo(FxObserver* observer)
{
    FxObserver::copyAttributesTo(observer);
    auto* target = static_cast<FxOnRandomObserver*>(observer);
    static_cast<FxOnRandomObserverAttributes&>(*target) = *this;
}

} // namespace kite
