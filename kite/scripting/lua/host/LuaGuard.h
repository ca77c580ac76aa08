#pragma once
// Runs the body of a Lua C function so that no C++ exception crosses into
// Lua: an exception becomes a Lua error naming the function. Lua errors pass
// through as they are.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cxxabi.h>
#include <exception>

namespace kite {

inline int callGuarded(lua_State* L, lua_CFunction body, const char* name)
{
    const char* failure = nullptr;
    try {
        return body(L);
    } catch (const std::exception& e) {
        lua_pushfstring(L, "%s: %s", name, e.what());
        failure = lua_tostring(L, -1);
    } catch (...) {
        // LuaJIT raises its own errors (the body's, a finalizer's run by the
        // collector) as foreign exceptions, which catch (...) sees too: those
        // go on to the protected call that waits for them.
        if (!abi::__cxa_current_exception_type())
            throw;
        lua_pushfstring(L, "%s: native exception", name);
        failure = lua_tostring(L, -1);
    }
    // Raised outside the catch blocks: the exception object is gone by now.
    return luaL_error(L, "%s", failure);
}

} // namespace kite
