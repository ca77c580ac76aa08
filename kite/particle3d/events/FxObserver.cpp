/*
 * Decides when an observer may look at particles and runs its handlers when the condition holds.
 * preUpdateObserver opens or closes the interval gate, then updateObserver filters by particle
 * type and passes on to handleObserve, which asks observe and calls handleEvent. The gate
 * therefore has to be updated before the particles of a frame. Handlers are retained by the
 * observer, while the particle system is a plain pointer.
 */
#include "kite/particle3d/events/FxObserver.h"

#include "kite/particle3d/events/FxEventHandler.h"
#include "kite/particle3d/events/FxEventHandlerManager.h"
#include "kite/particle3d/core/FxListener.h"
#include "kite/particle3d/core/FxSystemContext.h"

namespace kite {

FxObserver::FxObserver()
    : _particleSystem(nullptr)
    , _observeAllowed(true)
    , _eventHandlersExecuted(false)
    , _observerIntervalRemainder(0.f)
{
}

FxObserver::~FxObserver()
{
    destroyAllEventHandlers();
}

bool FxObserver::isEnabled() const
{
    return _enabled;
}

void FxObserver::setEnabled(bool enabled)
{
    _enabled = enabled;
    // notifyStart also comes through here, so a start before any explicit call fixes the initial
    // state at its default, true.
    if (!_initialEnabledSet) {
        _initialEnabled = enabled;
        _initialEnabledSet = true;
    }
}

void FxObserver::notifyStart()
{
    _eventHandlersExecuted = false;
    _observeAllowed = true;
    setEnabled(_initialEnabled);
}

void FxObserver::notifyStop() {}

void FxObserver::notifyRescaled(const Vec3& scale)
{
    _observerScale = scale;
    for (FxEventHandler* handler : _eventHandlers)
        handler->notifyRescaled(scale);
}

void FxObserver::preUpdateObserver(float deltaTime)
{
    if (!_enabled || !_observerIntervalSet)
        return;
    // With interval 0.05, remainder 0 and steps of 0.02, the remainder goes to -0.02 and is
    // refilled to 0.03 (observe), then 0.01 (skip), then -0.01 refilled to 0.04 (observe). One
    // interval is added per call, so after a long step the remainder can stay negative and the
    // following frames observe too.
    _observerIntervalRemainder -= deltaTime;
    if (_observerIntervalRemainder < 0.f) {
        _observerIntervalRemainder += _observerInterval;
        _observeAllowed = true;
    } else {
        _observeAllowed = false;
    }
}

void FxObserver::updateObserver(FxParticle3D* particle, float deltaTime, bool firstParticle)
{
    if (!_enabled || !particle)
        return;
    // Runs before the type filter, so the first particle is reported even if its type is not
    // observed.
    if (firstParticle)
        firstParticleUpdate(particle, deltaTime);
    if (!_particleTypeToObserveSet || particle->particleType == _particleTypeToObserve)
        handleObserve(particle, deltaTime);
}

void FxObserver::postUpdateObserver(float /*deltaTime*/) {}

void FxObserver::firstParticleUpdate(FxParticle3D* /*particle*/, float /*deltaTime*/) {}

void FxObserver::handleObserve(FxParticle3D* particle, float deltaTime)
{
    // With observe-until-event set, the first particle that fires closes this gate for the later
    // ones, in the same frame too, until notifyStart reopens it.
    if (!_enabled || !_observeAllowed || (_observeUntilEvent && _eventHandlersExecuted))
        return;
    if (observe(particle, deltaTime))
        handleEvent(particle, deltaTime);
}

void FxObserver::handleEvent(FxParticle3D* particle, float deltaTime)
{
    if (_eventHandlers.empty())
        return;
    // A handler may add or remove handlers, or remove this observer from its
    // system: walk a snapshot, holding the observer and every handler.
    retain();
    const std::vector<FxEventHandler*> handlers = _eventHandlers;
    for (FxEventHandler* handler : handlers)
        handler->retain();
    // Because of the snapshot, a handler removed during this pass still runs, and one added waits
    // for the next event.
    for (FxEventHandler* handler : handlers)
        handler->handle(_particleSystem, particle, deltaTime);
    for (FxEventHandler* handler : handlers)
        handler->release();
    // Must come before release, which may destroy this observer. An empty handler list returns
    // earlier and leaves the flag unset.
    _eventHandlersExecuted = true;
    release();
}

void FxObserver::addEventHandler(FxEventHandler* eventHandler)
{
    if (!eventHandler)
        return;
    // Balanced by the release in destroyAllEventHandlers.
    eventHandler->retain();
    _eventHandlers.push_back(eventHandler);
    eventHandler->setParentObserver(this);
    // Gives a handler added after a rescale the current scale.
    eventHandler->notifyRescaled(_observerScale);
}

void FxObserver::destroyAllEventHandlers()
{
    for (FxEventHandler* handler : _eventHandlers) {
        // A handler that listens to this observer's system (or to one
        // carrying it) stops first.
        if (auto* listener = dynamic_cast<FxListener*>(handler))
            for (FxSystemContext* system = _particleSystem; system; system = system->getCarrierParticleSystem())
                system->removeListener(listener);
        // This may destroy the handler, so its listener entries must be gone by now.
        handler->release();
    }
    _eventHandlers.clear();
}

void FxObserver::setObserverInterval(float observerInterval)
{
    _observerInterval = observerInterval;
    _observerIntervalSet = true;
}

void FxObserver::setParticleTypeToObserve(FxParticle3D::ParticleType particleType)
{
    _particleTypeToObserve = particleType;
    _particleTypeToObserveSet = true;
}

void FxObserver::copyAttributesTo(FxObserver* observer)
{
    // Copying onto itself would append to _eventHandlers while the loop below walks it.
    if (observer == this)
        return;
    static_cast<FxObserverAttributes&>(*observer) = *this;
    observer->_particleSystem = _particleSystem;
    // The copy goes on where the source's interval and handlers stand.
    observer->_observerIntervalRemainder = _observerIntervalRemainder;
    observer->_eventHandlersExecuted = _eventHandlersExecuted;
    // Copies of the handlers, which take the copy's scale.
    for (FxEventHandler* handler : _eventHandlers) {
        FxEventHandler* copy = FxEventHandlerManager::Instance()->createEventHandler(handler->getEventHandlerType());
        if (!copy)
            continue;
        handler->copyAttributesTo(copy);
        // The base handler copy leaves the type name out, and without it the copy could not be
        // cloned in turn.
        copy->setEventHandlerType(handler->getEventHandlerType());
        // Also replaces the parent observer and scale that copyAttributesTo took from the source.
        observer->addEventHandler(copy);
    }
}

} // namespace kite
