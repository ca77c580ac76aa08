#pragma once
// Entry points that register the script API into a Lua state. LuaStack::init
// calls the core ones; start-up's lua_module_register calls the modules.
// Each returns what its module's callers expect (1 for the modules, 0 else).

extern "C" {
#include <lua.h>
}

// Module "kt": the generated core class bindings.
int register_all_kite(lua_State* L);
// Hand-written core methods, the "utils" table of "kt", the math globals.
int register_all_kite_manual(lua_State* L);
int register_all_kite_module_manual(lua_State* L);
int register_all_kite_math_manual(lua_State* L);
// "kt.GLNode", "kt.DrawPrimitives" and module "gl".
int tolua_opengl_open(lua_State* L);
int register_glnode_manual(lua_State* L);
// The deprecated classes and functions (tolua.cast among them).
int register_all_kite_deprecated(lua_State* L);
int register_all_kite_manual_deprecated(lua_State* L);
// Module "ktexp" and its hand-written methods.
int register_all_kite_experimental(lua_State* L);
int register_all_kite_experimental_manual(lua_State* L);
// "ktexp.VideoPlayer" and "ktexp.WebView" (generated from videoplayer.bindings
// and webview.bindings) and their hand-written listeners
// (lua_kite_experimental_ui_manual.cpp).
int register_all_kite_experimental_video(lua_State* L);
int register_all_kite_experimental_video_manual(lua_State* L);
int register_all_kite_experimental_webview(lua_State* L);
int register_all_kite_experimental_webview_manual(lua_State* L);
// The physics classes of "kt".
int register_all_kite_physics(lua_State* L);
int register_all_kite_physics_manual(lua_State* L);
// Node touch methods and kt.LuaLoadChunksFromZIP.
int register_all_quick_manual(lua_State* L);
// The global table "LuaObjcBridge" (kite::LuaObjcBridge::luaopen_luaoc).
int register_objc_bridge(lua_State* L);

// Modules of lua_module_register.
int register_kitesound_module(lua_State* L);
int register_network_module(lua_State* L);
int register_ui_moudle(lua_State* L);
int register_extension_module(lua_State* L);
int register_audioengine_module(lua_State* L);

namespace kite {
class Node;
}
// Detaches a node's script touch settings; -1 when it has none.
int removeLuaTouchNode(kite::Node* node);
// Drops the script touch settings of every node (kite::LuaNodeManager).
void removeAllLuaTouchNodes();
