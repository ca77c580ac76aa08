// Filled by the extension bindings.
#include "kite/scripting/lua/LuaRegistrations.h"

int register_extension_module(lua_State*)
{
    return 1;
}
