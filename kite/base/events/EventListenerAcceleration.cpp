/*
 * Wraps a typed accelerometer callback in the generic one that EventListener stores. The wrapper
 * casts the event and passes on its sample.
 */
#include "kite/base/events/EventListenerAcceleration.h"

#include "kite/base/events/EventAcceleration.h"
#include "kite/base/Macros.h"

#include <new>

namespace kite {

const std::string EventListenerAcceleration::LISTENER_ID = "__kt_acceleration";

EventListenerAcceleration::EventListenerAcceleration() {}

EventListenerAcceleration::~EventListenerAcceleration() {}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback)
{
    // Captures this, so the wrapper belongs to one listener; clone therefore goes through create,
    // which builds a new wrapper. The cast relies on receiving only EventAcceleration objects.
    auto listener = [this](Event* event) {
        auto accEvent = static_cast<EventAcceleration*>(event);
        // The pointer refers to the sample inside the event, so the callback must not keep it
        // beyond the event's life.
        onAccelerationEvent(&accEvent->_acc, event);
    };
    if (EventListener::init(Type::ACCELERATION, LISTENER_ID, listener)) {
        onAccelerationEvent = callback;
        return true;
    }
    return false;
}

EventListenerAcceleration* EventListenerAcceleration::create(const std::function<void(Acceleration*, Event*)>& callback)
{
    auto ret = new (std::nothrow) EventListenerAcceleration();
    if (ret && ret->init(callback))
        ret->autorelease();
    else
        KT_SAFE_DELETE(ret);
    return ret;
}

bool EventListenerAcceleration::checkAvailable()
{
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone()
{
    return create(onAccelerationEvent);
}

} // namespace kite
