/*
 * Wraps a typed custom-event callback in the generic one that EventListener stores, using the
 * event name as the listener id.
 */
#include "kite/base/events/EventListenerCustom.h"

#include "kite/base/events/EventCustom.h"
#include "kite/base/Macros.h"

#include <new>

namespace kite {

EventListenerCustom::EventListenerCustom() {}

EventListenerCustom::~EventListenerCustom() {}

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback)
{
    onCustomEvent = callback;
    auto listener = [this](Event* event) {
        // The public callback is looked up at each call, so it may be replaced or cleared after
        // init.
        if (onCustomEvent)
            onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, listener);
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback)
{
    auto ret = new (std::nothrow) EventListenerCustom();
    if (ret && ret->init(eventName, callback))
        ret->autorelease();
    else
        KT_SAFE_DELETE(ret);
    return ret;
}

// init always sets the generic wrapper, so an empty callback given to create shows up only in the
// second test.
bool EventListenerCustom::checkAvailable()
{
    return EventListener::checkAvailable() && onCustomEvent != nullptr;
}

// The id is the event name, so the copy listens for the same event.
EventListenerCustom* EventListenerCustom::clone()
{
    return create(_listenerID, onCustomEvent);
}

} // namespace kite
