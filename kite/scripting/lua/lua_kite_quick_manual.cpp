// kt.LuaLoadChunksFromZIP; the node touch methods are added here by the
// script touch bindings.
#include "scripting/lua/LuaRegistrations.h"

#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaGuard.h"
#include "scripting/lua/LuaStack.h"

#include <tolua++.h>

namespace {

int loadChunks(lua_State* L)
{
    kite::LuaStack* stack = kite::LuaEngine::getInstance()->getLuaStack();
    return stack->luaLoadChunksFromZIP(L);
}

int lua_kite_LuaLoadChunksFromZIP(lua_State* L)
{
    return kite::callGuarded(L, loadChunks, "LuaLoadChunksFromZIP");
}

} // namespace

int register_all_quick_manual(lua_State* L)
{
    int top = lua_gettop(L);
    lua_getglobal(L, "kt");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setglobal(L, "kt");
    }
    lua_pushcfunction(L, lua_kite_LuaLoadChunksFromZIP);
    lua_setfield(L, -2, "LuaLoadChunksFromZIP");
    lua_settop(L, top);
    return 0;
}

// Filled by the script touch nodes: until they exist no node has touch settings.
int removeLuaTouchNode(kite::Node*)
{
    return -1;
}
