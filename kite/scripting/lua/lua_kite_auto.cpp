// Filled by the generated core bindings of module "kt".
#include "scripting/lua/LuaRegistrations.h"

int register_all_kite(lua_State*)
{
    return 0;
}
