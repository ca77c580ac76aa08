#include "kite/scripting/lua/host/LuaFinalizers.h"

#include "kite/scripting/lua/host/LuaStack.h"

#include "kite/base/Log.h"

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace lua {

namespace {

// The registry holds the guard metatable under the address of this key.
const char kGuardMetatable[] = "kite.finalizer_guard";

// The wrapper of a finalizer (upvalue 1): calls it with the values it gets,
// protected. The collector has its steps stopped while a finalizer runs, so
// what this pushes starts none.
int runGuardedFinalizer(lua_State* L)
{
    const int count = lua_gettop(L);
    lua_pushliteral(L, "__G__TRACKBACK__");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, LuaStack::defaultTraceback);
    }
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    const int status = lua_pcall(L, count, 0, 1);
    if (status == LUA_ERRERR)
        log("[LUA ERROR] error in the error handler of a finalizer: %s", lua_tostring(L, -1));
    else if (status == LUA_ERRMEM)
        log("[LUA ERROR] out of memory in a finalizer");
    return 0;
}

// Replaces the value at index by its wrapper when it is a function that is
// not one already.
void wrapFinalizerAt(lua_State* L, int index)
{
    if (!lua_isfunction(L, index) || lua_tocfunction(L, index) == runGuardedFinalizer)
        return;
    lua_pushvalue(L, index);
    lua_pushcclosure(L, runGuardedFinalizer, 1);
    lua_replace(L, index);
}

bool isGcKey(lua_State* L, int index)
{
    size_t length = 0;
    const char* key = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    return key && length == 4 && key[0] == '_' && key[1] == '_' && key[2] == 'g' && key[3] == 'c';
}

// __newindex of the guard metatable: a metatable's first __gc is wrapped.
int guardNewIndex(lua_State* L)
{
    lua_settop(L, 3);
    luaL_checktype(L, 1, LUA_TTABLE);
    if (isGcKey(L, 2))
        wrapFinalizerAt(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Gives the table at index the guard metatable when it has no metatable.
void guardMetatable(lua_State* L, int index)
{
    if (!lua_istable(L, index))
        return;
    if (lua_getmetatable(L, index)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, const_cast<char*>(kGuardMetatable));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        lua_setmetatable(L, index);
    else
        lua_pop(L, 1);
}

// Calls the original function (upvalue 1) with the stack as it stands and
// returns all its results.
int callOriginal(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// newproxy(true): the new metatable wraps the first __gc stored into it.
int guardedNewproxy(lua_State* L)
{
    const bool fresh = lua_type(L, 1) == LUA_TBOOLEAN && lua_toboolean(L, 1);
    lua_settop(L, 1);
    callOriginal(L);
    if (fresh && lua_getmetatable(L, -1)) {
        guardMetatable(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    return 1;
}

// debug.setmetatable(userdata, mt): a Lua function under mt.__gc is wrapped;
// a metatable without one wraps the first stored into it.
int guardedSetMetatable(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_istable(L, 2)) {
        lua_pushliteral(L, "__gc");
        lua_rawget(L, 2);
        const int gc = lua_gettop(L);
        if (lua_isfunction(L, gc) && !lua_iscfunction(L, gc)) {
            wrapFinalizerAt(L, gc);
            lua_pushliteral(L, "__gc");
            lua_pushvalue(L, gc);
            lua_rawset(L, 2);
        } else if (lua_isnil(L, gc)) {
            guardMetatable(L, 2);
        }
        lua_settop(L, gc - 1);
    }
    return callOriginal(L);
}

// ffi.gc(cdata, finalizer).
int guardedFfiGc(lua_State* L)
{
    if (lua_gettop(L) >= 2)
        wrapFinalizerAt(L, 2);
    return callOriginal(L);
}

// table[name] = a closure of wrapper over the C function there (left alone
// when it is not one).
void replaceField(lua_State* L, int table, const char* name, lua_CFunction wrapper)
{
    lua_getfield(L, table, name);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper) {
        lua_pushcclosure(L, wrapper, 1);
        lua_setfield(L, table, name);
    } else {
        lua_pop(L, 1);
    }
}

} // namespace

void guardScriptFinalizers(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, const_cast<char*>(kGuardMetatable));
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, guardNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_rawset(L, LUA_REGISTRYINDEX);

    replaceField(L, LUA_GLOBALSINDEX, "newproxy", guardedNewproxy);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1))
        replaceField(L, lua_gettop(L), "setmetatable", guardedSetMetatable);
    lua_settop(L, top);

    lua_getglobal(L, "require");
    lua_pushliteral(L, "ffi");
    if (lua_isfunction(L, -2) && lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1))
        replaceField(L, lua_gettop(L), "gc", guardedFfiGc);
    lua_settop(L, top);
}

} // namespace lua
} // namespace kite
