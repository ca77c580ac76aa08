#pragma once
// The registration frame of the game's hand-written classes of module "kt"
// (tolua_<Name>_luabinding_open): a class of static functions with no base,
// recorded in the type maps under its bare name. The stack is unchanged.

#include <initializer_list>
#include <typeinfo>

extern "C" {
#include <lua.h>
}

namespace kite {
namespace lua {

struct StaticFunction
{
    const char* name;
    lua_CFunction function;
};

void registerHandWrittenClass(lua_State* L, const char* name, const std::type_info& type,
                              std::initializer_list<StaticFunction> functions);

} // namespace lua
} // namespace kite
