// Filled by the OpenGL bindings ("kt.GLNode", "kt.DrawPrimitives", module "gl").
#include "kite/scripting/lua/LuaRegistrations.h"

int tolua_opengl_open(lua_State*)
{
    return 0;
}

int register_glnode_manual(lua_State*)
{
    return 0;
}
