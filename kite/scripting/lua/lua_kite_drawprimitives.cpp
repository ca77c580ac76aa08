// The module "kt.DrawPrimitives": the engine's immediate-mode primitives for scripts.
#include "kite/scripting/lua/LuaOpenGLRegistrations.h"

void tolua_kite_draw_primitives_open(lua_State*)
{
}
