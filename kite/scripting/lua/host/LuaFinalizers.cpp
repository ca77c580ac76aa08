#include "kite/scripting/lua/host/LuaFinalizers.h"

#include "kite/scripting/lua/host/LuaStack.h"

#include "kite/base/Log.h"

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace lua {

namespace {

// The registry holds the guard metatable under the address of this key, and
// the weak-keyed set of the metatables scripts give finalizers to (newproxy's,
// debug.setmetatable's and ffi.metatype's) under the address of the next.
const char kGuardMetatable[] = "kite.finalizer_guard";
const char kFinalizerTables[] = "kite.finalizer_tables";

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

// Replaces the value at index by its wrapper unless it is nil or one
// already. Any value is wrapped: LuaJIT calls whatever a finalizer slot
// holds, and calling one that is not a function raises too.
void wrapFinalizerAt(lua_State* L, int index)
{
    if (lua_isnil(L, index) || lua_tocfunction(L, index) == runGuardedFinalizer)
        return;
    lua_pushvalue(L, index);
    lua_pushcclosure(L, runGuardedFinalizer, 1);
    lua_replace(L, index);
}

// wrapFinalizer(v): v's wrapper (nil stays nil), for the guarded rawset.
int wrapFinalizer(lua_State* L)
{
    lua_settop(L, 1);
    wrapFinalizerAt(L, 1);
    return 1;
}

void pushRegistryEntry(lua_State* L, const char* key)
{
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Adds the table at index to the set of the finalizers' metatables.
void markFinalizerTable(lua_State* L, int index)
{
    if (!lua_istable(L, index))
        return;
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    pushRegistryEntry(L, kFinalizerTables);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, index);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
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
    pushRegistryEntry(L, kGuardMetatable);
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
        markFinalizerTable(L, -1);
        guardMetatable(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    return 1;
}

// Wraps what table.__gc holds, in the table itself (C functions only when
// wrapCFunctions); false when it holds nothing.
bool wrapGcField(lua_State* L, int table, bool wrapCFunctions)
{
    lua_pushliteral(L, "__gc");
    lua_rawget(L, table);
    const int gc = lua_gettop(L);
    const bool present = !lua_isnil(L, gc);
    if (present && (wrapCFunctions || !lua_iscfunction(L, gc)) && lua_tocfunction(L, gc) != runGuardedFinalizer) {
        wrapFinalizerAt(L, gc);
        lua_pushliteral(L, "__gc");
        lua_pushvalue(L, gc);
        lua_rawset(L, table);
    }
    lua_settop(L, gc - 1);
    return present;
}

// debug.setmetatable(userdata, mt): what mt.__gc holds is wrapped unless it
// is a C function (the engine's classes' own); a metatable without one wraps
// the first stored into it.
int guardedSetMetatable(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_istable(L, 2)) {
        markFinalizerTable(L, 2);
        if (!wrapGcField(L, 2, false))
            guardMetatable(L, 2);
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

// ffi.metatype(ct, mt): mt.__gc, the finalizer of every cdata of the type,
// is wrapped in mt itself (LuaJIT reads it from there as each cdata is made),
// so that mt.__index = mt and the like keep their meaning; a metatable
// without one wraps the first stored into it, as debug.setmetatable's.
int guardedFfiMetatype(lua_State* L)
{
    if (lua_istable(L, 2)) {
        markFinalizerTable(L, 2);
        if (!wrapGcField(L, 2, true))
            guardMetatable(L, 2);
    }
    return callOriginal(L);
}

// rawset stores past the guard metatable: a __gc stored with it into one of
// the finalizers' metatables is wrapped. In Lua, so that the JIT compiles
// rawset's other uses as before; the tail call leaves the caller's position
// in rawset's own errors.
const char kGuardedRawset[] = R"lua(
local rawset, select, wrap, finalizerTables = ...
return function(t, k, ...)
    if k == "__gc" and finalizerTables[t] and select("#", ...) > 0 then
        return rawset(t, k, wrap((...)))
    end
    return rawset(t, k, ...)
end
)lua";

void guardRawset(lua_State* L)
{
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kGuardedRawset, sizeof kGuardedRawset - 1, "=kite.finalizers") == 0) {
        lua_getglobal(L, "rawset");
        lua_getglobal(L, "select");
        lua_pushcfunction(L, wrapFinalizer);
        pushRegistryEntry(L, kFinalizerTables);
        if (lua_pcall(L, 4, 1, 0) == 0 && lua_isfunction(L, -1))
            lua_setglobal(L, "rawset");
    }
    lua_settop(L, top);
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
    lua_pushlightuserdata(L, const_cast<char*>(kFinalizerTables));
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    replaceField(L, LUA_GLOBALSINDEX, "newproxy", guardedNewproxy);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1))
        replaceField(L, lua_gettop(L), "setmetatable", guardedSetMetatable);
    lua_settop(L, top);
    guardRawset(L);

    lua_getglobal(L, "require");
    lua_pushliteral(L, "ffi");
    if (lua_isfunction(L, -2) && lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1)) {
        replaceField(L, lua_gettop(L), "gc", guardedFfiGc);
        replaceField(L, lua_gettop(L), "metatype", guardedFfiMetatype);
    }
    lua_settop(L, top);
}

} // namespace lua
} // namespace kite
