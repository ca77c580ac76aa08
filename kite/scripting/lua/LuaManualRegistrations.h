#pragma once
// The groups of hand-written functions that register_all_kite_manual sets, in
// its order; each group lives in its own lua_kite_manual_*.cpp file and sets
// only class tables that exist (see kite::lua::setClassFunctions).

struct lua_State;

namespace kite {
namespace lua {

// lua_kite_manual_handlers.cpp
void registerNodeHandlerFunctions(lua_State* L); // "kt.Node": script, update handlers
void registerMenuItemHandlerFunctions(lua_State* L); // "kt.MenuItem": tap handler
void registerSchedulerScriptFunctions(lua_State* L); // "kt.Scheduler": script entries
void registerCallFuncCreate(lua_State* L); // "kt.CallFunc": create

// lua_kite_manual_nodes.cpp
void registerNodeFunctions(lua_State* L); // "kt.Node", "kt.Scene": two-form setters, enumeration, physics

// lua_kite_manual_methods.cpp
void registerSpriteBatchNodeFunctions(lua_State* L); // "kt.SpriteBatchNode": getDescendants
void registerActionReverseFunctions(lua_State* L); // "kt.ActionCamera", "kt.GridAction": reverse
void registerLabelTTFFunctions(lua_State* L); // "kt.Label": createWithTTF
void registerOrbitCameraFunctions(lua_State* L); // "kt.OrbitCamera": sphericalRadius
void registerPlatformQueryFunctions(lua_State* L); // "kt.Application", "kt.GLView", "kt.Camera"

// lua_kite_manual_console.cpp
void registerConsoleFunctions(lua_State* L); // "kt.Console": wait, send, addCommand

// lua_kite_manual_listeners.cpp
void registerListenerFunctions(lua_State* L); // the six listener classes

// lua_kite_manual_files.cpp
void registerFileFunctions(lua_State* L); // "kt.FileUtils": getStringFromFile; "kt.UserDefault": getInstance

// lua_kite_manual_tilemaps.cpp
void registerTileMapFunctions(lua_State* L); // "kt.TMXLayer": getTileGIDAt, setTiles; "kt.TMXTiledMap": getPropertiesForGID

// lua_kite_manual_textures.cpp
void registerTextureCacheFunctions(lua_State* L); // "kt.TextureCache": addImageAsync

} // namespace lua
} // namespace kite
