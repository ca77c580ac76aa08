// Filled by the physics bindings.
#include "kite/scripting/lua/LuaRegistrations.h"

int register_all_kite_physics(lua_State*)
{
    return 0;
}

int register_all_kite_physics_manual(lua_State*)
{
    return 0;
}
