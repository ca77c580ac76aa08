#pragma once
// What the bindings of the extension, physics, experimental and audio
// modules add to the frame of LuaBindingFrame.h: the invalid-self error
// (self=label), the main-thread rule (thread=main), and the module entries
// with their hand-written additions.

#include "kite/scripting/lua/frame/LuaBindingFrame.h"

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

// Notes that the class table of luaType keeps the main-thread rule in its own
// bindings (thread=main), so a state of another thread may keep it as it is
// (LuaOffMainThread.h): its calls of values alone still work there.
void markMainThreadClass(lua_State* L, const char* luaType);
// Whether markMainThreadClass noted luaType in this state.
bool isMainThreadClass(lua_State* L, const char* luaType);

// A property of a class: reading the field of an object calls get, assigning
// it calls set (tolua's ".get" and ".set" tables).
struct ClassProperty
{
    const char* name;
    lua_CFunction get;
    lua_CFunction set;
};

// Adds the properties (the list ends at a null name) to the class table stored
// in the registry under luaType. A class that is not registered is skipped
// silently: false.
bool setClassProperties(lua_State* L, const char* luaType, const ClassProperty* properties);

// A module entry (register_<name>_module): when the global "_G" is a table,
// runs the family's registration with it on top, then its hand-written
// additions (registerManual, may be null). Returns 1.
int runModuleEntry(lua_State* L, lua_CFunction registerFamily, lua_CFunction registerManual);

} // namespace lua
} // namespace kite
