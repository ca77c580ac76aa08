/*
 * Finds the engine's main Lua state, giving null without an engine or a stack, and tells whether
 * another state belongs to it.
 */
#include "lua/MainLuaState.h"

#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"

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
    lua_State* main = mainLuaState();
    if (!main || !L)
        return false;
    if (main == L)
        return true;
    // Coroutines share the registry of the state they were created from, while a separately opened
    // state has its own, so equal table addresses mean L is a thread of the main state.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_pushvalue(main, LUA_REGISTRYINDEX);
    const bool shared = lua_topointer(L, -1) == lua_topointer(main, -1);
    lua_pop(main, 1);
    lua_pop(L, 1);
    return shared;
}

} // namespace kite
