/*
 * Fills a Lua state with modules and classes by three routes: open functions left in
 * package.preload for a later require, modules opened at once and stored as globals, and binding
 * functions that are called directly. The kiv step also ties the state to script thread 1 and,
 * when the engine has a stack, records that stack in two shared containers, LuaStackArray by
 * thread number and MapStateStack by state.
 */
#include "app/lua/lua_module_register.h"

extern "C" {
#include <lauxlib.h>
}

#include "app/dare/AtomDict.h"
#include "app/dare/LuaStackArray.h"
#include "app/dare/MapStateStack.h"
#include "app/dare/TaskThread.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/lua/WorkerModuleRegister.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/modules/lua_cmsgpack.h"
#include "kite/scripting/lua/modules/lua_pack.h"
#include "kite/scripting/lua/modules/lua_serialize.h"
#include "kite/scripting/lua/modules/lua_snapshot.h"

// The Lua modules' own open functions (their archives are linked with the
// engine, against LuaJIT).
extern "C" int luaopen_lfs(lua_State* L);
extern "C" int luaopen_cjson_safe(lua_State* L);
extern "C" int luaopen_zlib(lua_State* L);

void preloadLuaModule(lua_State* L, const char* name, lua_CFunction open)
{
    // Two tables are pushed, package and then preload, so preload sits at -2 once the function is
    // on top. lua_setfield pops the function, and the final pop of two leaves the stack as it was.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, open);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

int lua_module_register(lua_State* L)
{
    register_kitesound_module(L);
    register_network_module(L);
    register_ui_moudle(L);
    register_extension_module(L);
    register_audioengine_module(L);
    return 1;
}

int lua_module_register_proj(lua_State* L)
{
    preloadLuaModule(L, "pack", luaopen_pack);
    preloadLuaModule(L, "lfs", luaopen_lfs);
    preloadLuaModule(L, "cjson", luaopen_cjson_safe);

    luaopen_HelperFunc_luabinding(L);
    luaopen_Network_luabinding(L);
    luaopen_Crypto_luabinding(L);
    luaopen_Native_luabinding(L);
    // The filter armature and factory of module kt derive from classes of
    // module bones, which is therefore registered first.
    register_all_kite_extension_bones(L);
    register_all_kite_extension_filter(L);
    // Registered again here: the generated setters are stored anew, so the
    // hand-written ones are put back after them.
    register_all_kite_experimental_webview(L);
    register_all_kite_experimental_webview_manual(L);
    return 1;
}

void luaL_requiref_(lua_State* L, const char* name, lua_CFunction open, int global)
{
    // lua_call runs the open function unprotected, so an error raised in it leaves this function
    // at once, with neither _LOADED nor the global written.
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);

    // In Lua 5.1 package.loaded is this same registry table, so a later require of the name
    // returns the module opened here instead of searching for it.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
    }
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);

    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
}

void lua_module_register_kiv(lua_State* L, kite::LuaEngine* engine)
{
    lua_pushinteger(L, 1);
    lua_setglobal(L, "__DARE_THREAD_ID__");
    // The states of the workers started from here on get the worker modules.
    TaskThread::setStateSetup(&kite::dare::registerWorkerModules);
    // Without an engine or a stack only these two records are skipped; the modules and classes
    // below are still registered.
    if (kite::LuaStack* stack = engine ? engine->getLuaStack() : nullptr) {
        LuaStackArray::getInstance()->insert(1, stack);
        MapStateStack::getInstance()->insert(L, stack);
    }

    luaopen_cmsgpack(L);
    lua_setglobal(L, "cmsgpack");
    luaL_requiref_(L, "serialize", luaopen_serialize, 1);
    luaL_requiref_(L, "atomdict", luaopen_atomdict, 1);
    luaL_requiref_(L, "snapshot", luaopen_snapshot, 1);
    luaL_requiref_(L, "zlib", luaopen_zlib, 1);
    // The four luaL_requiref_ calls each left a module on the stack; clearing them puts _G at
    // index 1 for the registrations.
    lua_settop(L, 0);

    lua_pushvalue(L, LUA_GLOBALSINDEX);
    register_all_kite_luastringarray(L);
    register_all_kite_luastringdict(L);
    register_all_kite_threadmanager(L);
    register_all_kite_maparray(L);
    register_all_kite_mapdict(L);
    register_all_kite_mapstringbuffer(L);
    register_all_kite_taskthread(L);
    register_all_kite_common(L);
    register_all_kite_stringbuffer(L);
    register_all_kite_bytebuffer(L);
    register_all_kite_jpush(L);
    register_all_kite_updater(L);
    register_all_kite_socketasio(L);
    register_all_kite_receivemsgpool(L);
    register_all_kite_getnetstatus(L);
    register_all_kite_qzplatformmanager(L);

    lua_settop(L, 0);
}
