#include "kite/scripting/lua/events/LuaEventListenerCustom.h"

#include "kite/base/events/EventCustom.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/ScriptSupport.h"
#include "kite/scripting/lua/host/LuaEngine.h"

namespace kite {

EventListenerCustom* LuaEventListenerCustom::create(const std::string& eventName)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, nullptr);
    if (!listener)
        return nullptr;
    // The callback holds only the listener's address and id: the function is
    // looked up at each event, so it goes with the listener's handlers.
    const uint32_t objectId = listener->_objectId;
    listener->onCustomEvent = [listener, objectId](EventCustom* event) {
        if (!ScriptHandlerMgr::getInstance()->isHandlerOfObject(listener, objectId, ScriptHandlerMgr::HandlerType::EVENT_CUSTIOM))
            return;
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!engine)
            return;
        ScriptObjectData data(listener, event);
        engine->handleEvent(ScriptHandlerMgr::HandlerType::EVENT_CUSTIOM, &data);
    };
    return listener;
}

} // namespace kite
