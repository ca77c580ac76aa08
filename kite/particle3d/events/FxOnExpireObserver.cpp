/*
 * Tests the expired event flag of a particle; FxObserver decides when to ask and runs the
 * handlers.
 */
#include "kite/particle3d/events/FxOnExpireObserver.h"

#include <new>

namespace kite {

FxOnExpireObserver::FxOnExpireObserver()
{
    _observerType = "OnExpire";
}

FxOnExpireObserver::~FxOnExpireObserver() {}

FxOnExpireObserver* FxOnExpireObserver::create()
{
    auto* observer = new (std::nothrow) FxOnExpireObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

bool FxOnExpireObserver::observe(FxParticle3D* particle, float /*deltaTime*/)
{
    // Without a particle there is nothing to expire, so null gives false.
    return particle && particle->hasEventFlags(FxParticle3D::PEF_EXPIRED);
}

} // namespace kite
