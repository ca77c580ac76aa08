/*
 * Builds an acceleration listener that forwards its events to the script engine, with the listener
 * itself as the key for the handlers.
 */
#include "scripting/lua/LuaEventListenerAcceleration.h"

#include "base/EventAcceleration.h"
#include "base/EventListenerAcceleration.h"
#include "base/ScriptSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaEventData.h"

namespace kite {

EventListenerAcceleration* LuaEventListenerAcceleration::create()
{
    // Created without a callback because the lambda needs the listener's address, which exists
    // only afterwards.
    EventListenerAcceleration* listener = EventListenerAcceleration::create(nullptr);
    if (!listener)
        return nullptr;
    // Set before any event can arrive: the listener calls it without a test.
    listener->onAccelerationEvent = [listener](Acceleration* acc, Event* event) {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!engine)
            return;
        // Both structs live on the stack, so handlers may use them only during handleEvent.
        LuaEventAccelerationData value = {acc, event};
        ScriptObjectData data(listener, &value);
        engine->handleEvent(ScriptHandlerMgr::HandlerType::EVENT_ACC, &data);
    };
    return listener;
}

} // namespace kite
