// The class "kt.GLNode": a node whose drawing is a script function.
#include "kite/scripting/lua/LuaOpenGLRegistrations.h"
#include "kite/scripting/lua/LuaRegistrations.h"

void tolua_kite_glnode_open(lua_State*)
{
}

int register_glnode_manual(lua_State*)
{
    return 0;
}
