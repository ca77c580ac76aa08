// tolua_opengl_open: "kt.GLNode", "kt.DrawPrimitives" and the module "gl" in one pass.
#include "kite/scripting/lua/frame/LuaOpenGLRegistrations.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include "kite/scripting/lua/convert/tolua_fix.h"

// Opens the module kt for the GLNode and draw-primitive bindings and closes it before the gl ones
// run at global level; each tolua_beginmodule needs its tolua_endmodule, or later names land in
// the wrong table.
int tolua_opengl_open(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "kt.GLNode");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    tolua_kite_glnode_open(L);
    tolua_kite_draw_primitives_open(L);
    tolua_endmodule(L);
    tolua_kite_gl_open(L);
    tolua_endmodule(L);
    return 1;
}
