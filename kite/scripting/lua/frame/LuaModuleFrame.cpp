/*
 * Keeps the main-thread identity and the per-state set of marked classes, and runs the
 * registration of modules and class properties. The thread id is one atomic shared by the whole
 * process, while the marks live in the registry of each Lua state. A mark made in one state is
 * therefore unknown to another until it is made there too.
 */
#include "kite/scripting/lua/frame/LuaModuleFrame.h"

#include <tolua++.h>

#include <atomic>
#include <thread>

namespace kite {
namespace lua {

namespace {

// No thread until the Lua engine is made: before that no call is a main-thread one.
std::atomic<std::thread::id> s_luaModuleFrameMainThread {};

// The registry field holding the set of classes markMainThreadClass noted.
const char kLuaModuleFrameMainThreadClasses[] = "kite.mainThreadClasses";

} // namespace

void rememberMainThread()
{
    s_luaModuleFrameMainThread.store(std::this_thread::get_id());
}

bool onMainThread()
{
    return s_luaModuleFrameMainThread.load() == std::this_thread::get_id();
}

void markMainThreadClass(lua_State* L, const char* luaType)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kLuaModuleFrameMainThreadClasses);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setfield pops the value it stores, so a second reference is pushed first; the one
        // left takes the mark below, as an existing table would.
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kLuaModuleFrameMainThreadClasses);
    }
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, luaType);
    lua_pop(L, 1);
}

bool isMainThreadClass(lua_State* L, const char* luaType)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kLuaModuleFrameMainThreadClasses);
    bool marked = false;
    if (lua_istable(L, -1)) {
        // A class without a mark yields nil, which reads as false.
        lua_getfield(L, -1, luaType);
        marked = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return marked;
}

bool setClassProperties(lua_State* L, const char* luaType, const ClassProperty* properties)
{
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    // The class table stays on top of the stack through the loop, and is popped only after the
    // last property.
    for (const ClassProperty* entry = properties; entry->name; ++entry)
        toluafix_variable(L, entry->name, entry->get, entry->set);
    lua_pop(L, 1);
    return true;
}

int runModuleEntry(lua_State* L, lua_CFunction registerFamily, lua_CFunction registerManual)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The family runs first because the manual additions look up class tables that must
        // already be registered; setClassProperties, for one, skips a missing class.
        registerFamily(L);
        if (registerManual)
            registerManual(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace lua
} // namespace kite
