#pragma once
// What the bindings of the extension, physics, experimental and audio
// modules add to the frame of LuaBindingFrame.h: the invalid-self error
// (self=label) and the main-thread rule (thread=main).

#include "kite/scripting/lua/LuaBindingFrame.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace kite {
namespace lua {

// Raises "invalid self in function '<label>'": the receiver is not an object
// of the binding's class, or its object is gone. Does not return.
inline int invalidSelf(lua_State* L, const char* label)
{
    return luaL_error(L, "invalid self in function '%s'", label);
}

// The main thread is the one that made the Lua engine (the main Lua state);
// the engine objects scripts reach from it are used on it only.
void rememberMainThread();
bool onMainThread();

// Raises "<label> can only be called on the main thread". Does not return.
inline int offMainThread(lua_State* L, const char* label)
{
    return luaL_error(L, "%s can only be called on the main thread", label);
}

} // namespace lua
} // namespace kite
