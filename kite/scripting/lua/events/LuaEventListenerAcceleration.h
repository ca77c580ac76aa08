#pragma once
// kite::LuaEventListenerAcceleration: makes the accelerometer listeners of scripts.

namespace kite {

class EventListenerAcceleration;

class LuaEventListenerAcceleration
{
public:
    // An autoreleased plain EventListenerAcceleration whose callback hands
    // each sample and its event to the Lua function registered on the
    // listener under the acceleration handler type; null when it cannot be made.
    static EventListenerAcceleration* create();
};

} // namespace kite
