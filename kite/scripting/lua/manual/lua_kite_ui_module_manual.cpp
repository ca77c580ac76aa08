// Module "ktui": the generated widget bindings (ktui.bindings) and the
// hand-written listeners (lua_kite_ui_manual.cpp), registered in that order;
// then the video player and the web view of "ktexp", each with its own.
#include "kite/scripting/lua/frame/LuaRegistrations.h"

// Written by tools/gen_lua_bindings.py from ktui.bindings.
int register_all_kite_ui(lua_State* L);
// lua_kite_ui_manual.cpp.
int register_all_kite_ui_manual(lua_State* L);
// lua_kite_ui_manual.cpp: "create", "registerScriptHandler" and "clone" of
// "kt.EventListenerFocus".
void register_ui_focus_listener_manual(lua_State* L);

int register_ui_moudle(lua_State* L)
{
    const int top = lua_gettop(L);
    // The module is made in the globals, which stay on the stack meanwhile.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_kite_ui(L);
        // Replaces the generated listener setters that cannot take a function.
        register_all_kite_ui_manual(L);
        register_all_kite_experimental_video(L);
        register_all_kite_experimental_video_manual(L);
        register_all_kite_experimental_webview(L);
        register_all_kite_experimental_webview_manual(L);
        register_ui_focus_listener_manual(L);
    }
    lua_settop(L, top);
    return 1;
}
