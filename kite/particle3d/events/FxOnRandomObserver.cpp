#include "kite/particle3d/events/FxOnRandomObserver.h"

#include "kite/particle3d/core/FxUtil.h"

#include <new>

namespace kite {

FxOnRandomObserver::FxOnRandomObserver()
    : _threshold(0.5f)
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

void FxOnRandomObserver::updateObserver(FxParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}

bool FxOnRandomObserver::observe(FxParticle3D* /*particle*/, float /*deltaTime*/)
{
    return FxUtil::randomUnit() > _threshold;
}

void FxOnRandomObserver::copyAttributesTo(FxObserver* observer)
{
    FxObserver::copyAttributesTo(observer);
    static_cast<FxOnRandomObserver*>(observer)->_threshold = _threshold;
}

} // namespace kite
