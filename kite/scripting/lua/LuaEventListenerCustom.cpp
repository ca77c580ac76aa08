#include "scripting/lua/LuaEventListenerCustom.h"

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/ScriptSupport.h"
#include "scripting/lua/LuaEngine.h"

namespace kite {

EventListenerCustom* LuaEventListenerCustom::create(const std::string& eventName)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, nullptr);
    if (!listener)
        return nullptr;
    // The callback holds only the listener's address: the function is looked
    // up at each event, so it goes with the listener's handlers.
    listener->onCustomEvent = [listener](EventCustom* event) {
        LuaEngine* engine = LuaEngine::peekInstance();
        if (!engine)
            return;
        ScriptObjectData data(listener, event);
        engine->handleEvent(ScriptHandlerMgr::HandlerType::EVENT_CUSTIOM, &data);
    };
    return listener;
}

} // namespace kite
