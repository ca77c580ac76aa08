// LuaSocket's C cores as preloaded modules; the WebSocket and XMLHttpRequest
// bindings are added here by the network bindings.
#include "kite/scripting/lua/LuaManualRegistrations.h"
#include "kite/scripting/lua/LuaRegistrations.h"

extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

int register_network_module(lua_State* L)
{
    int top = lua_gettop(L);
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        lua_getglobal(L, "package");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "preload");
            if (lua_istable(L, -1)) {
                lua_pushcfunction(L, luaopen_socket_core);
                lua_setfield(L, -2, "socket.core");
                lua_pushcfunction(L, luaopen_mime_core);
                lua_setfield(L, -2, "mime.core");
            }
        }
        register_xml_http_request(L);
    }
    lua_settop(L, top);
    return 1;
}
