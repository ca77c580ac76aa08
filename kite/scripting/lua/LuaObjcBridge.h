#pragma once
// The scripts' bridge to static methods of platform classes ("LuaObjcBridge").

#include "scripting/lua/LuaBridge.h"

namespace kite {

class LuaObjcBridge : public LuaBridge
{
public:
    // Registers the global "LuaObjcBridge".
    static void luaopen_luaoc(lua_State* L);
};

} // namespace kite
