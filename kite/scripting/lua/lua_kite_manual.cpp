// Filled by the hand-written core bindings (script handlers, listeners, utils, math).
#include "scripting/lua/LuaRegistrations.h"

int register_all_kite_manual(lua_State*)
{
    return 0;
}

int register_all_kite_module_manual(lua_State*)
{
    return 0;
}

int register_all_kite_math_manual(lua_State*)
{
    return 0;
}
