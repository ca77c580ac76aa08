// The parts register_all_kite_deprecated registers, in its order.
#pragma once

struct lua_State;

// Global classes "KTPoint", "KTRect", "KTSize", "KTArray" and "KTString".
void tolua_kite_deprecated_values_open(lua_State* L);
// In module "kt": the older label classes "kt.LabelBMFont" and "kt.LabelTTF".
void tolua_kite_deprecated_labels_open(lua_State* L);
// Global functions of the legacy matrix stack ("kmGLPushMatrix" ...).
void tolua_kite_deprecated_matrix_open(lua_State* L);
