/*
 * Registers a class of static functions in the Lua module "kt" by opening the global table, "kt"
 * and the class in turn, adding the functions to the innermost one and closing all three again.
 * The C++ type name is then mapped to the Lua name.
 */
#include "app/lua/HandWrittenClass.h"

#include <tolua++.h>

#include <cassert>

#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

namespace kite {
namespace lua {

void registerHandWrittenClass(lua_State* L, const char* name, const std::type_info& type,
                              std::initializer_list<StaticFunction> functions)
{
    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_usertype(L, name);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    toluafix_cclass(L, name, name, "", nullptr);
    tolua_beginmodule(L, name);
    for (const StaticFunction& f : functions)
        tolua_function(L, f.name, f.function);
    // One call for each tolua_beginmodule above, from the class outwards; a missing one would
    // leave a table on the stack and trip the assertion below.
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    kite::registerLuaType(type.name(), name, name);
    assert(lua_gettop(L) == top);
    (void)top;
}

} // namespace lua
} // namespace kite
