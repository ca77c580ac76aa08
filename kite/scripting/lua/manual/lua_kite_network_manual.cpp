// The network module of a Lua state: LuaSocket (its C cores and its Lua
// modules, all preloaded from inside the runtime), "kt.WebSocket" and
// "kt.XMLHttpRequest".
#include "kite/scripting/lua/frame/LuaManualRegistrations.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

int luaopen_lua_extensions(lua_State* L)
{
    lua_getglobal(L, "package");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "preload");
    else
        lua_pushnil(L);
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, luaopen_socket_core);
        lua_setfield(L, -2, "socket.core");
        lua_pushcfunction(L, luaopen_mime_core);
        lua_setfield(L, -2, "mime.core");
    }
    lua_pop(L, 2);
    luaopen_luasocket_scripts(L);
    return 1;
}

int register_network_module(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        luaopen_lua_extensions(L);
        tolua_web_socket_open(L);
        register_web_socket_manual(L);
        register_xml_http_request(L);
    }
    lua_pop(L, 1);
    return 1;
}
