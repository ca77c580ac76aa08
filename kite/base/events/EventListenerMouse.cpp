/*
 * Sorts mouse events by their type to one of four optional callbacks, all reached through the
 * single closure that `init` hands to the base listener.
 */
#include "kite/base/events/EventListenerMouse.h"

#include "kite/base/events/EventMouse.h"
#include "kite/base/Macros.h"

#include <new>

namespace kite {

const std::string EventListenerMouse::LISTENER_ID = "__kt_mouse";

EventListenerMouse::EventListenerMouse() {}

EventListenerMouse::~EventListenerMouse() {}

bool EventListenerMouse::init()
{
    auto listener = [this](Event* event) {
        auto mouseEvent = static_cast<EventMouse*>(event);
        // The event has no getter for its type; this read relies on `EventMouse` naming the
        // listener a friend.
        switch (mouseEvent->_mouseEventType) {
        case EventMouse::MouseEventType::DOWN:
            if (onMouseDown)
                onMouseDown(event);
            break;
        case EventMouse::MouseEventType::UP:
            if (onMouseUp)
                onMouseUp(event);
            break;
        case EventMouse::MouseEventType::MOVE:
            if (onMouseMove)
                onMouseMove(event);
            break;
        case EventMouse::MouseEventType::SCROLL:
            if (onMouseScroll)
                onMouseScroll(event);
            break;
        // NONE ends here, so such an event calls nothing.
        default:
            break;
        }
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, listener);
}

EventListenerMouse* EventListenerMouse::create()
{
    auto ret = new (std::nothrow) EventListenerMouse();
    if (ret && ret->init())
        ret->autorelease();
    else
        KT_SAFE_DELETE(ret);
    return ret;
}

bool EventListenerMouse::checkAvailable()
{
    // As no callback is required, each case in the closure of `init` has to test its own before
    // the call.
    return true;
}

EventListenerMouse* EventListenerMouse::clone()
{
    // The new listener gets its own closure from `init`; copying the callbacks is enough to make
    // it act alike.
    auto ret = create();
    if (ret) {
        ret->onMouseDown = onMouseDown;
        ret->onMouseUp = onMouseUp;
        ret->onMouseMove = onMouseMove;
        ret->onMouseScroll = onMouseScroll;
    }
    return ret;
}

} // namespace kite
