#pragma once
// Registration entry points of the game's own Lua modules and of the engine
// extensions start-up registers after the core (filters, bones; the web
// view's are the engine's, kite/scripting/lua/frame/LuaRegistrations.h).
// They exist so that start-up registers everything in its final order.

extern "C" {
#include <lua.h>
}

// The native service bindings of lua_module_register_proj.
int luaopen_HelperFunc_luabinding(lua_State* L);
int luaopen_Network_luabinding(lua_State* L);
int luaopen_Crypto_luabinding(lua_State* L);
int luaopen_Native_luabinding(lua_State* L);
int register_all_kite_extension_filter(lua_State* L);
int register_all_kite_extension_bones(lua_State* L);

// The classes of lua_module_register_kiv, registered with _G on top.
int register_all_kite_luastringarray(lua_State* L);
int register_all_kite_luastringdict(lua_State* L);
int register_all_kite_threadmanager(lua_State* L);
int register_all_kite_maparray(lua_State* L);
int register_all_kite_mapdict(lua_State* L);
int register_all_kite_mapstringbuffer(lua_State* L);
int register_all_kite_taskthread(lua_State* L);
int register_all_kite_common(lua_State* L);
int register_all_kite_stringbuffer(lua_State* L);
int register_all_kite_bytebuffer(lua_State* L);
int register_all_kite_jpush(lua_State* L);
int register_all_kite_updater(lua_State* L);
int register_all_kite_socketasio(lua_State* L);
int register_all_kite_receivemsgpool(lua_State* L);
int register_all_kite_getnetstatus(lua_State* L);
int register_all_kite_qzplatformmanager(lua_State* L);
