/*
 * Forwards accelerometer samples to scripts. The listener carries a callback that asks the handler
 * registry whether a script handler still belongs to it, then passes the sample and its event to
 * the running engine; without a handler or an engine the sample is dropped.
 */
#include "kite/scripting/lua/events/LuaEventListenerAcceleration.h"

#include "kite/base/events/EventAcceleration.h"
#include "kite/base/events/EventListenerAcceleration.h"
#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaEventData.h"

namespace kite {

EventListenerAcceleration* LuaEventListenerAcceleration::create()
{
    EventListenerAcceleration* listener = EventListenerAcceleration::create(nullptr);
    if (!listener)
        return nullptr;
    // Set before any event can arrive: the listener calls it without a test.
    const uint32_t objectId = listener->_objectId;
    listener->onAccelerationEvent = [listener, objectId](Acceleration* acc, Event* event) {
        // The address alone could match a later object at the same place, so the id captured at
        // creation is tested with it.
        if (!ScriptHandlerMgr::getInstance()->isHandlerOfObject(listener, objectId, ScriptHandlerMgr::HandlerType::EVENT_ACC))
            return;
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!engine)
            return;
        // Both structures live in this stack frame, so their pointers hold only until handleEvent
        // returns.
        LuaEventAccelerationData value = {acc, event};
        ScriptObjectData data(listener, &value);
        engine->handleEvent(ScriptHandlerMgr::HandlerType::EVENT_ACC, &data);
    };
    return listener;
}

} // namespace kite
