// Filled by the platform class bridge (the global "LuaObjcBridge").
#include "scripting/lua/LuaObjcBridge.h"

namespace kite {

void LuaObjcBridge::luaopen_luaoc(lua_State*)
{
}

} // namespace kite
