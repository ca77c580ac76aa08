/*
 * Numbers emitted particles from 1 and compares that number with a threshold. Particles that the
 * base class filters out do not reach observe and are not counted.
 */
#include "kite/particle3d/events/FxOnCountObserver.h"

#include <new>

namespace kite {

FxOnCountObserver::FxOnCountObserver()
    : _count(1)
{
}

FxOnCountObserver::~FxOnCountObserver() {}

FxOnCountObserver* FxOnCountObserver::create()
{
    auto* observer = new (std::nothrow) FxOnCountObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

void FxOnCountObserver::notifyStart()
{
    FxObserver::notifyStart();
    _count = 1;
}

bool FxOnCountObserver::observe(FxParticle3D* particle, float /*deltaTime*/)
{
    if (!particle || !particle->hasEventFlags(FxParticle3D::PEF_EMITTED))
        return false;
    switch (_attributes.compare) {
    case CO_GREATER_THAN:
        // With threshold 3, particles 1 to 3 advance the count to 4, and from then on it stays
        // there and each emission fires.
        if (_count > _attributes.threshold)
            return true;
        ++_count;
        return false;
    case CO_LESS_THAN:
        // With threshold 3, particles 1 and 2 fire, then the count rests at 3.
        if (_count < _attributes.threshold) {
            ++_count;
            return true;
        }
        return false;
    default: {
        // Compares before counting, so threshold 3 fires on the third particle.
        const bool equal = _count == _attributes.threshold;
        ++_count;
        return equal;
    }
    }
}

void FxOnCountObserver::copyAttributesTo(FxObserver* observer)
{
    FxObserver::copyAttributesTo(observer);
    auto* count = static_cast<FxOnCountObserver*>(observer);
    count->_attributes = _attributes;
    // The copy counts on from where the source is.
    count->_count = _count;
}

} // namespace kite
