/*
 * Adapts the generic callback of the base listener to a typed focus callback, which is read at
 * each event and so can be assigned after `create`.
 */
#include "kite/base/events/EventListenerFocus.h"

#include "kite/base/events/EventFocus.h"
#include "kite/base/Macros.h"

#include <new>

namespace kite {

const std::string EventListenerFocus::LISTENER_ID = "__kt_focus_event";

EventListenerFocus::EventListenerFocus() {}

EventListenerFocus::~EventListenerFocus() {}

bool EventListenerFocus::init()
{
    // The closure captures `this`, so `clone` builds a fresh listener through `create`; a copied
    // closure would call the original's callback.
    auto listener = [this](Event* event) {
        auto focusEvent = static_cast<EventFocus*>(event);
        // Calling an empty std::function throws, so `checkAvailable` must hold before events
        // arrive.
        onFocusChanged(focusEvent->_widgetLoseFocus, focusEvent->_widgetGetFocus);
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, listener);
}

EventListenerFocus* EventListenerFocus::create()
{
    auto ret = new (std::nothrow) EventListenerFocus();
    if (ret && ret->init())
        ret->autorelease();
    else
        KT_SAFE_DELETE(ret);
    return ret;
}

bool EventListenerFocus::checkAvailable()
{
    return onFocusChanged != nullptr;
}

EventListenerFocus* EventListenerFocus::clone()
{
    auto ret = create();
    if (ret)
        ret->onFocusChanged = onFocusChanged;
    return ret;
}

} // namespace kite
