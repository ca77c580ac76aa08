// Filled by the experimental bindings of module "ktexp".
#include "kite/scripting/lua/LuaRegistrations.h"

int register_all_kite_experimental(lua_State*)
{
    return 0;
}

int register_all_kite_experimental_manual(lua_State*)
{
    return 0;
}
