/*
 * Builds a KEYBOARD event recording a key code and its pressed state.
 */
#include "kite/base/events/EventKeyboard.h"

namespace kite {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD)
    , _keyCode(keyCode)
    , _isPressed(isPressed)
{
}

EventKeyboard::~EventKeyboard() {}

} // namespace kite
