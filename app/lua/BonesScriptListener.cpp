/*
 * Passes armature notifications on to the Lua side: KiteLuaUtils builds the event table and deals
 * with the boxes, while the script engine runs or drops handler ids. The engine is looked up anew
 * for an event or a released handler, and without one the call does nothing.
 */
#include "app/lua/BonesScriptListener.h"

#include "app/lua/KiteLuaUtils.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace bones {

void BonesScriptListener::onArmatureEvent(int handler, EventData* eventData, KiteArmatureNode* node)
{
    kite::LuaEngine* engine = kite::LuaEngine::peekInstance();
    if (!engine)
        return;
    KiteLuaUtils::pushEventData(eventData, node);
    // The 1 counts the table pushEventData has just left on top of the main stack: it is the
    // handler's single argument.
    engine->getLuaStack()->executeFunctionByHandler(handler, 1);
}

void BonesScriptListener::onHandlerReleased(int handler)
{
    if (kite::LuaEngine* engine = kite::LuaEngine::peekInstance())
        engine->removeScriptHandler(handler);
}

void BonesScriptListener::onObjectEnded(void* object, const char* type)
{
    KiteLuaUtils::forgetBox(object, type);
}

void BonesScriptListener::onObjectTaken(void* object, const char*)
{
    KiteLuaUtils::takeFromScript(object);
}

} // namespace bones
