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
    LuaStack* stack = mainLuaStack();
    if (!stack || !L)
        return false;
    if (stack->getLuaState() == L)
        return true;
    // Only L's own stack is touched: L may belong to another thread.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    const bool shared = lua_topointer(L, -1) == stack->getRegistryIdentity();
    lua_pop(L, 1);
    return shared;
}

} // namespace kite
