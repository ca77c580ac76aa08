#pragma once
// The groups of hand-written functions that register_all_kite_manual sets, in
// its order; each group lives in its own lua_kite_manual_*.cpp file and sets
// only class tables that exist (see kite::lua::setClassFunctions).

struct lua_State;

namespace kite {
namespace lua {

// lua_kite_handlers_manual.cpp
void registerNodeHandlerFunctions(lua_State* L); // "kt.Node": script, update handlers
void registerMenuItemHandlerFunctions(lua_State* L); // "kt.MenuItem": tap handler
void registerSchedulerScriptFunctions(lua_State* L); // "kt.Scheduler": script entries
void registerCallFuncCreate(lua_State* L); // "kt.CallFunc": create

// lua_kite_menus_manual.cpp
void registerMenuCreateFunctions(lua_State* L); // the five menu item classes: create; "kt.Menu": create, grid layouts
void registerLayerMultiplexCreate(lua_State* L); // "kt.LayerMultiplex": create

// lua_kite_actions_manual.cpp
void registerActionCreateFunctions(lua_State* L); // "kt.Sequence", "kt.Spawn", the spline and Bezier actions: create

// lua_kite_drawnode_manual.cpp
void registerDrawNodeFunctions(lua_State* L); // "kt.DrawNode": polygons, points, splines

// lua_kite_blendfuncs_manual.cpp
void registerBlendFuncFunctions(lua_State* L); // setBlendFunc(source, destination) of eight classes

// lua_kite_glprograms_manual.cpp
void registerGLProgramFunctions(lua_State* L); // "kt.GLProgram", "kt.Texture2D", "kt.GLProgramState"

// lua_kite_layer_manual.cpp
void registerLayerInputFunctions(lua_State* L); // "kt.Layer": touch, keypad, accelerometer handlers

// lua_kite_nodes_manual.cpp
void registerNodeFunctions(lua_State* L); // "kt.Node", "kt.Scene": two-form setters, enumeration, physics

// lua_kite_methods_manual.cpp
void registerSpriteBatchNodeFunctions(lua_State* L); // "kt.SpriteBatchNode": getDescendants
void registerActionReverseFunctions(lua_State* L); // "kt.ActionCamera", "kt.GridAction": reverse
void registerLabelTTFFunctions(lua_State* L); // "kt.Label": createWithTTF
void registerOrbitCameraFunctions(lua_State* L); // "kt.OrbitCamera": sphericalRadius
void registerPlatformQueryFunctions(lua_State* L); // "kt.Application", "kt.GLView", "kt.Camera"

// lua_kite_console_manual.cpp
void registerConsoleFunctions(lua_State* L); // "kt.Console": wait, send, addCommand

// lua_kite_listeners_manual.cpp
void registerListenerFunctions(lua_State* L); // the six listener classes

// lua_kite_files_manual.cpp
void registerFileFunctions(lua_State* L); // "kt.FileUtils": getStringFromFile; "kt.UserDefault": getInstance

// lua_kite_tilemaps_manual.cpp
void registerTileMapFunctions(lua_State* L); // "kt.TMXLayer": getTileGIDAt, setTiles; "kt.TMXTiledMap": getPropertiesForGID

// lua_kite_textures_manual.cpp
void registerTextureCacheFunctions(lua_State* L); // "kt.TextureCache": addImageAsync

// lua_kite_utils_manual.cpp, for register_all_kite_module_manual
void registerUtilsModule(lua_State* L); // table "utils" of "kt": captureScreen, findChildren

// lua_kite_math_manual.cpp, for register_all_kite_math_manual
void registerMathFunctions(lua_State* L); // the global mat4_* functions and vec3_cross

} // namespace lua
} // namespace kite

// The network module's parts, in the order register_network_module calls them.
// lua_kite_network_manual.cpp: LuaSocket's C cores and Lua modules as preloads.
int luaopen_lua_extensions(lua_State* L);
// lua_socket_scripts.cpp (generated): LuaSocket's Lua modules as preloads.
int luaopen_luasocket_scripts(lua_State* L);

// lua_kite_websocket_manual.cpp: "kt.WebSocket" and its handler functions.
int tolua_web_socket_open(lua_State* L);
int register_web_socket_manual(lua_State* L);

// lua_kite_xmlhttprequest_manual.cpp: the class "kt.XMLHttpRequest" in module
// "kt"; returns 1.
int register_xml_http_request(lua_State* L);
