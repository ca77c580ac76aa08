#pragma once
// The pieces every generated binding of module "kt" is made of: the receiver
// test and the error texts. The generated functions (tools/gen_lua_bindings.py)
// call only these, the luaval_to_ conversions and the pushes, so the frame is
// written once here.

#include "scripting/lua/tolua_fix.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace kite {
namespace lua {

// Reads the receiver at index 1 for a binding of Lua type `type`. A script
// table standing for an object (tolua's table instance, field ".c_instance")
// is replaced at index 1 by its userdata, so that a method returning nothing
// returns the userdata. False for anything that is not an object of `type` or
// of a class registered as its descendant, and for a destroyed object.
template <class T>
inline bool toReceiver(lua_State* L, const char* type, T** out)
{
    void* box = lua_touserdata(L, 1);
    if (box) {
        // The common case, an object of exactly this class, costs one
        // metatable comparison.
        if (lua_getmetatable(L, 1)) {
            luaL_getmetatable(L, type);
            bool exact = lua_rawequal(L, -1, -2) != 0;
            lua_pop(L, 2);
            if (exact) {
                *out = *static_cast<T**>(box);
                return *out != nullptr;
            }
        }
    } else if (lua_istable(L, 1)) {
        lua_getfield(L, 1, ".c_instance");
        if (!lua_isuserdata(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        lua_replace(L, 1);
    } else {
        return false;
    }
    tolua_Error err;
    if (!tolua_isusertype(L, 1, type, 0, &err))
        return false;
    *out = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    return *out != nullptr;
}

// The three endings of the wrong-number text.
enum class WrongNumberForm
{
    Instance, // instance methods and constructors: " \n"
    Static, // static methods of one native method: "\n "
    StaticOverload, // overloaded static methods: nothing
};

// Raises "<name> has wrong number of arguments: <argc>, was expecting <count>"
// with the form's ending. Does not return.
inline int wrongNumberOfArguments(lua_State* L, WrongNumberForm form, const char* name, int argc, int count)
{
    switch (form) {
    case WrongNumberForm::Instance:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", name, argc, count);
    case WrongNumberForm::Static:
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", name, argc, count);
    case WrongNumberForm::StaticOverload:
        break;
    }
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", name, argc, count);
}

// Raises "invalid arguments in function '<binding>'". Does not return.
inline int invalidArguments(lua_State* L, const char* binding)
{
    return luaL_error(L, "invalid arguments in function '%s'", binding);
}

} // namespace lua
} // namespace kite
