#pragma once
// kite::LuaEventListenerCustom: makes the custom-event listeners of scripts.

#include <string>

namespace kite {

class EventListenerCustom;

class LuaEventListenerCustom
{
public:
    // An autoreleased plain EventListenerCustom for eventName whose callback
    // hands each event to the Lua function registered on the listener under
    // the custom-event handler type; null when it cannot be made.
    static EventListenerCustom* create(const std::string& eventName);
};

} // namespace kite
