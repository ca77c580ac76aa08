// The older label classes "kt.LabelBMFont" and "kt.LabelTTF", kept for old scripts.
#include "kite/scripting/lua/LuaDeprecatedRegistrations.h"

void tolua_kite_deprecated_labels_open(lua_State*)
{
}
