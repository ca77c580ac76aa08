/*
 * Tests the collided event flag of a particle; interval, type filter and handler calls come from
 * FxObserver.
 */
#include "kite/particle3d/events/FxOnCollisionObserver.h"

#include <new>

namespace kite {

FxOnCollisionObserver::FxOnCollisionObserver()
{
    _observerType = "OnCollision";
}

FxOnCollisionObserver::~FxOnCollisionObserver() {}

FxOnCollisionObserver* FxOnCollisionObserver::create()
{
    auto* observer = new (std::nothrow) FxOnCollisionObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

bool FxOnCollisionObserver::observe(FxParticle3D* particle, float /*deltaTime*/)
{
    // A null particle, meaning the whole system, does not match.
    return particle && particle->hasEventFlags(FxParticle3D::PEF_COLLIDED);
}

} // namespace kite
