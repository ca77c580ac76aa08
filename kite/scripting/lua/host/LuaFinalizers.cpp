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
// protected, with the message handler of the engine's calls (so scripts
// stopped by os.exit end unreported here too). The collector has its steps
// stopped while a finalizer runs, so what this pushes starts none.
int runGuardedFinalizer(lua_State* L)
{
    const int count = lua_gettop(L);
    LuaStack::pushMessageHandler(L);
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 2);
    const int status = lua_pcall(L, count, 0, 1);
    if (status != 0 && LuaStack::scriptsStopped(L))
        return 0;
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

// The functions the guards replace are kept in the registry under the
// addresses of these keys, not as upvalues of their replacements, which
// debug.getupvalue would hand to a script (that could then install a
// finalizer past the wrapping).
char s_originalNewproxy;
char s_originalSetMetatable;
char s_originalFfiGc;
char s_originalFfiMetatype;

// Calls the original function kept under key with the stack as it stands
// and returns all its results.
int callOriginal(lua_State* L, char* key)
{
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// newproxy(true): the new metatable wraps the first __gc stored into it.
int guardedNewproxy(lua_State* L)
{
    const bool fresh = lua_type(L, 1) == LUA_TBOOLEAN && lua_toboolean(L, 1);
    lua_settop(L, 1);
    callOriginal(L, &s_originalNewproxy);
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
    return callOriginal(L, &s_originalSetMetatable);
}

// ffi.gc(cdata, finalizer).
int guardedFfiGc(lua_State* L)
{
    if (lua_gettop(L) >= 2)
        wrapFinalizerAt(L, 2);
    return callOriginal(L, &s_originalFfiGc);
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
    return callOriginal(L, &s_originalFfiMetatype);
}

// rawset(t, k, v) stores past the guard metatable: a __gc stored with it
// into one of the finalizers' metatables is wrapped. The store is this
// function's own: no original rawset is kept where a script could reach it
// (an upvalue, or a frame a debug hook sees called) and store a finalizer
// past the wrapping.
int guardedRawset(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    lua_settop(L, 3);
    if (isGcKey(L, 2)) {
        pushRegistryEntry(L, kFinalizerTables);
        lua_pushvalue(L, 1);
        lua_rawget(L, -2);
        const bool finalizerTable = lua_toboolean(L, -1) != 0;
        lua_pop(L, 2);
        if (finalizerTable)
            wrapFinalizerAt(L, 3);
    }
    lua_rawset(L, 1);
    return 1;
}

// table[name] = wrapper, the C function there kept under key (left alone
// when it is not one, or is the wrapper already).
void replaceField(lua_State* L, int table, const char* name, lua_CFunction wrapper, char* key)
{
    lua_getfield(L, table, name);
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper) {
        lua_pushlightuserdata(L, key);
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pushcfunction(L, wrapper);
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

    replaceField(L, LUA_GLOBALSINDEX, "newproxy", guardedNewproxy, &s_originalNewproxy);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1))
        replaceField(L, lua_gettop(L), "setmetatable", guardedSetMetatable, &s_originalSetMetatable);
    lua_pushcfunction(L, guardedRawset);
    lua_setglobal(L, "rawset");
    lua_settop(L, top);

    lua_getglobal(L, "require");
    lua_pushliteral(L, "ffi");
    if (lua_isfunction(L, -2) && lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1)) {
        replaceField(L, lua_gettop(L), "gc", guardedFfiGc, &s_originalFfiGc);
        replaceField(L, lua_gettop(L), "metatype", guardedFfiMetatype, &s_originalFfiMetatype);
    }
    lua_settop(L, top);
}

} // namespace lua
} // namespace kite
