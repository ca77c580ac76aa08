// Filled by the deprecated-API bindings.
#include "scripting/lua/LuaRegistrations.h"

int register_all_kite_deprecated(lua_State*)
{
    return 0;
}

int register_all_kite_manual_deprecated(lua_State*)
{
    return 0;
}
