/*
 * Looks the engine up anew on each call and keeps no pointer, so a missing engine gives null from
 * both the stack and the state.
 */
#include "app/platform/MainLuaState.h"

#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

LuaStack* mainLuaStack()
{
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

lua_State* mainLuaState()
{
    LuaStack* stack = mainLuaStack();
    return stack ? stack->getLuaState() : nullptr;
}

bool isMainLuaState(lua_State* L)
{
    return LuaEngine::mainStackOf(L) != nullptr;
}

} // namespace kite
