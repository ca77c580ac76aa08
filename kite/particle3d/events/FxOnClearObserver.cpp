/*
 * Detects the change from some living particles to none. updateObserver arms the observer, and
 * postUpdateObserver fires and disarms it once the alive count is zero.
 */
#include "kite/particle3d/events/FxOnClearObserver.h"

#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

FxOnClearObserver::FxOnClearObserver()
    : _continueObserving(false)
{
}

FxOnClearObserver::~FxOnClearObserver() {}

FxOnClearObserver* FxOnClearObserver::create()
{
    auto* observer = new (std::nothrow) FxOnClearObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

void FxOnClearObserver::notifyStart()
{
    FxObserver::notifyStart();
    // A restart must not fire for particles seen before it.
    _continueObserving = false;
}

void FxOnClearObserver::updateObserver(FxParticle3D* /*particle*/, float /*deltaTime*/, bool firstParticle)
{
    // A frame with particles arms the observer.
    if (firstParticle)
        _continueObserving = true;
}

void FxOnClearObserver::postUpdateObserver(float deltaTime)
{
    if (_continueObserving && _particleSystem && _particleSystem->getAliveParticleCount() <= 0) {
        // No particle is left to pass, so handlers receive null.
        handleEvent(nullptr, deltaTime);
        _continueObserving = false;
    }
}

bool FxOnClearObserver::observe(FxParticle3D* /*particle*/, float /*deltaTime*/)
{
    // The per-particle path is unused, since updateObserver here does not call handleObserve.
    return false;
}

} // namespace kite
