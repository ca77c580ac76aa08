/*
 * Fills a worker's Lua state in one pass: modules first, then the class bindings, then the
 * refusals and the exit override that act on what is already registered. The stack is cleared to
 * zero between steps, so the caller must keep no values of its own on it.
 */
#include "app/lua/WorkerModuleRegister.h"

#include "app/dare/AtomDict.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/lua/ScriptExit.h"
#include "app/lua/lua_module_register.h"
#include "kite/scripting/lua/frame/LuaOffMainThread.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/modules/lua_cmsgpack.h"
#include "kite/scripting/lua/modules/lua_pack.h"
#include "kite/scripting/lua/modules/lua_snapshot.h"

extern "C" int luaopen_cjson_safe(lua_State* L);

namespace kite {
namespace dare {

void registerWorkerModules(lua_State* L)
{
    luaopen_cmsgpack(L);
    lua_setglobal(L, "cmsgpack");
    // The last argument, 1, also makes the module a global; the copy each call leaves on the stack
    // goes with the settop below.
    luaL_requiref_(L, "atomdict", luaopen_atomdict, 1);
    luaL_requiref_(L, "snapshot", luaopen_snapshot, 1);
    lua_settop(L, 0);
    preloadLuaModule(L, "pack", luaopen_pack);
    // Scripts that require "cjson" get the safe variant, which returns nil and a message on bad
    // input instead of raising.
    preloadLuaModule(L, "cjson", luaopen_cjson_safe);

    register_network_module(L);
    luaopen_HelperFunc_luabinding(L);
    luaopen_Crypto_luabinding(L);
    lua_settop(L, 0);

    // The class registrations below run with the globals table on top of the stack.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    register_all_kite_luastringdict(L);
    register_all_kite_luastringarray(L);
    register_all_kite_maparray(L);
    register_all_kite_mapdict(L);
    register_all_kite_mapstringbuffer(L);
    register_all_kite_threadmanager(L);
    register_all_kite_taskthread(L);
    register_all_kite_common(L);
    register_all_kite_stringbuffer(L);
    register_all_kite_bytebuffer(L);
    lua_settop(L, 0);
    // Requests and sockets are engine objects whose events reach the main
    // state; the background and memory handlers and the texture reports are
    // the main state's too.
    for (const char* mainOnly : {"kt.XMLHttpRequest", "kt.WebSocket", "SwitchBackground", "CachedTexture"})
        lua::refuseClassOffMainThread(L, mainOnly);

    // Needs the os table in place already: without one, it changes nothing.
    replaceScriptExit(L);
}

} // namespace dare
} // namespace kite
