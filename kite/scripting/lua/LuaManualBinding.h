#pragma once
// What the hand-written bindings of module "kt" share: adding functions to a
// class table the generated registration made, and the wrong-number texts.
// Receivers are read with the generated frame's test (LuaBindingFrame.h).

#include "scripting/lua/LuaBindingFrame.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace kite {
namespace lua {

// Sets each function of the null-terminated list into the class table stored
// in the registry under luaType (raw writes, replacing generated functions of
// the same name). A class that is not registered is skipped silently: false.
bool setClassFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions);

// The endings of the hand-written wrong-number texts.
enum class ManualWrongNumberForm
{
    A, // "...was expecting %d\n"
    B, // "...was expecting %d \n"
    C, // "...was expecting %d\n "
    D, // "...was expecting %d"
};

// Raises "<name> has wrong number of arguments: <argc>, was expecting <count>"
// with the form's ending. Does not return.
int manualWrongNumberOfArguments(lua_State* L, ManualWrongNumberForm form, const char* name, int argc, int count);

} // namespace lua
} // namespace kite
