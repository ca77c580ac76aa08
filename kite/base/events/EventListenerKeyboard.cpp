/*
 * Routes each key event to the press or the release callback by the event's pressed flag; both are
 * read at the time of the event, so they may be replaced after `create`.
 */
#include "kite/base/events/EventListenerKeyboard.h"

#include "kite/base/Macros.h"

#include <new>

namespace kite {

const std::string EventListenerKeyboard::LISTENER_ID = "__kt_keyboard";

EventListenerKeyboard::EventListenerKeyboard() {}

EventListenerKeyboard::~EventListenerKeyboard() {}

bool EventListenerKeyboard::init()
{
    auto listener = [this](Event* event) {
        auto keyboardEvent = static_cast<EventKeyboard*>(event);
        if (keyboardEvent->_isPressed) {
            // Tested because `checkAvailable` accepts a listener with just one callback, and
            // calling an empty std::function throws.
            if (onKeyPressed)
                onKeyPressed(keyboardEvent->_keyCode, event);
        } else {
            if (onKeyReleased)
                onKeyReleased(keyboardEvent->_keyCode, event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, listener);
}

EventListenerKeyboard* EventListenerKeyboard::create()
{
    auto ret = new (std::nothrow) EventListenerKeyboard();
    if (ret && ret->init())
        ret->autorelease();
    else
        KT_SAFE_DELETE(ret);
    return ret;
}

bool EventListenerKeyboard::checkAvailable()
{
    return onKeyPressed != nullptr || onKeyReleased != nullptr;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    // `create` binds the new closure to the new listener, so later changes to this one's callbacks
    // do not reach the copy.
    auto ret = create();
    if (ret) {
        ret->onKeyPressed = onKeyPressed;
        ret->onKeyReleased = onKeyReleased;
    }
    return ret;
}

} // namespace kite
