// The module "gl": OpenGL ES 2.0 calls for scripts, one function a call.
#include "kite/scripting/lua/LuaOpenGLRegistrations.h"

void tolua_kite_gl_open(lua_State*)
{
}
