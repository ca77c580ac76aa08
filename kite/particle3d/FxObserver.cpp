/*
 * Keeps an observer's enabled flag and scale, and gives the stop and per-frame hooks empty bodies
 * for subclasses to fill. The flag may be toggled during a run, but a restart undoes that.
 */
#include "kite/particle3d/FxObserver.h"

namespace kite {

FxObserver::FxObserver()
    : _particleSystem(nullptr)
    , _enabled(true)
    , _originalEnabled(true)
    , _originalEnabledSet(false)
    , _observerScale(1.f, 1.f, 1.f)
{
}

FxObserver::~FxObserver() {}

bool FxObserver::isEnabled() const
{
    return _enabled;
}

void FxObserver::setEnabled(bool enabled)
{
    _enabled = enabled;
    // After setEnabled(false) and then setEnabled(true), _originalEnabled is still false, so the
    // next notifyStart disables the observer again.
    if (!_originalEnabledSet) {
        _originalEnabled = enabled;
        _originalEnabledSet = true;
    }
}

void FxObserver::notifyStart()
{
    _enabled = _originalEnabled;
}

void FxObserver::notifyStop() {}

void FxObserver::notifyRescaled(const Vec3& scale)
{
    _observerScale = scale;
}

void FxObserver::preUpdateObserver(float /*deltaTime*/) {}

void FxObserver::updateObserver(FxParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}

void FxObserver::postUpdateObserver(float /*deltaTime*/) {}

} // namespace kite
