// Filled by the UI widget bindings of module "ktui".
#include "kite/scripting/lua/LuaRegistrations.h"

int register_ui_moudle(lua_State*)
{
    return 1;
}
