// The three parts tolua_opengl_open registers, each in its own file.
#pragma once

struct lua_State;

// Inside module "kt": the class "kt.GLNode" with "create" and "setShaderProgram".
void tolua_kite_glnode_open(lua_State* L);
// Inside module "kt": the submodule "DrawPrimitives" and its functions.
void tolua_kite_draw_primitives_open(lua_State* L);
// At top level: the module "gl" and its functions.
void tolua_kite_gl_open(lua_State* L);
