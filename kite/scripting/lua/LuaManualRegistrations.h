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

// lua_kite_manual_listeners.cpp
void registerListenerFunctions(lua_State* L); // the six listener classes

// lua_kite_manual_files.cpp
void registerFileFunctions(lua_State* L); // "kt.FileUtils": getStringFromFile; "kt.UserDefault": getInstance

// lua_kite_manual_tilemaps.cpp
void registerTileMapFunctions(lua_State* L); // "kt.TMXLayer": getTileGIDAt, setTiles; "kt.TMXTiledMap": getPropertiesForGID

// lua_kite_manual_textures.cpp
void registerTextureCacheFunctions(lua_State* L); // "kt.TextureCache": addImageAsync

// lua_kite_manual_utils.cpp, for register_all_kite_module_manual
void registerUtilsModule(lua_State* L); // table "utils" of "kt": captureScreen, findChildren

// lua_kite_manual_math.cpp, for register_all_kite_math_manual
void registerMathFunctions(lua_State* L); // the global mat4_* functions and vec3_cross

} // namespace lua
} // namespace kite
