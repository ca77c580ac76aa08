/*
 * Compares the system's live particle count with a quota and keeps the answer as one flag.
 * postUpdateObserver recomputes the flag, and observe returns it whatever particle it is given, so
 * between two recomputations every particle gets the same answer.
 */
#include "kite/particle3d/events/FxOnQuotaObserver.h"

#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

FxOnQuotaObserver::FxOnQuotaObserver()
    : _quotaReached(false)
{
    _observerType = "OnQuota";
}

FxOnQuotaObserver::~FxOnQuotaObserver() {}

FxOnQuotaObserver* FxOnQuotaObserver::create()
{
    auto* observer = new (std::nothrow) FxOnQuotaObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

bool FxOnQuotaObserver::observe(FxParticle3D* /*particle*/, float /*deltaTime*/)
{
    return _quotaReached;
}

void FxOnQuotaObserver::postUpdateObserver(float /*deltaTime*/)
{
    // Cleared first, so an observer without a system reads as not reached.
    _quotaReached = false;
    if (!_particleSystem)
        return;
    unsigned int quota = 0;
    if (_particleTypeToObserveSet) {
        switch (_particleTypeToObserve) {
        case FxParticle3D::PT_VISUAL:
            quota = _particleSystem->getParticleQuota();
            break;
        case FxParticle3D::PT_TECHNIQUE:
            quota = _particleSystem->getEmittedSystemQuota();
            break;
        case FxParticle3D::PT_EMITTER:
            quota = _particleSystem->getEmittedEmitterQuota();
            break;
        default:
            break;
        }
    } else {
        quota = _particleSystem->getParticleQuota() + _particleSystem->getEmittedEmitterQuota()
                + _particleSystem->getEmittedSystemQuota();
    }
    const int alive = _particleSystem->getAliveParticleCount();
    // A negative count is ruled out before the cast, which would turn it into a huge number. With
    // a quota of 100, 99 live particles leave the flag false and 100 set it.
    _quotaReached = alive >= 0 && static_cast<unsigned int>(alive) >= quota;
}

} // namespace kite
