#pragma once
// Lua boxes of the shared containers (module "dAre"): each box of any state
// owns one hold (SharedCount) on its container and drops it when collected,
// so a container lives while some state can still reach it, whoever made it
// and whatever a directory forgets. The generated bindings of kind=shared
// classes push and collect through these.

#include "app/dare/SharedRef.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <tolua++.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace kite {
namespace lua {

// Pushes the box the state already has for the object under the type, if
// there is one (tolua keeps one box an object, in the weak "tolua_ubox" table
// of the class): true with the box on the stack, false with nothing pushed.
inline bool pushExistingBox(lua_State* L, void* object, const char* type)
{
    const int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, object);
            lua_rawget(L, -2);
            if (lua_isuserdata(L, -1)) {
                lua_replace(L, top + 1);
                lua_settop(L, top + 1);
                return true;
            }
        }
    }
    lua_settop(L, top);
    return false;
}

// Pushes the object (nil for null). A new box takes over the hold; the box
// the state already has keeps its own and this hold is dropped. The existing
// box stays on the stack during the push, so no collection step inside it
// can take that box away and leave two boxes releasing one hold.
template <typename T>
void pushSharedBox(lua_State* L, SharedRef<T> object, const char* type)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    const int top = lua_gettop(L);
    const bool boxed = pushExistingBox(L, object.get(), type);
    toluafix_pushusertype(L, object.get(), type);
    if (boxed)
        lua_remove(L, top + 1);
    // An unregistered type pushes nil: the hold goes with object.
    if (!boxed && !lua_isnil(L, -1))
        object.release();
}

// The __gc of a box (upvalue 1: the class's metatable): drops the box's hold
// once and empties the box, so a method called on it after collection finds
// no object; the emptied box leaves the class's box table, so that a
// container made later at the same address gets a box of its own. Anything
// but a full userdata of the class (a script can reach __gc through the class
// table, with any value) is left alone.
template <typename T>
int collectSharedBox(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA || !toluafix_push_class_metatable(L, 1))
        return 0;
    const bool ours = lua_rawequal(L, -1, lua_upvalueindex(1));
    lua_pop(L, 1);
    T* object = ours ? *static_cast<T**>(lua_touserdata(L, 1)) : nullptr;
    if (object) {
        toluafix_empty_box(L, 1);
        object->releaseShared();
    }
    return 0;
}

// Makes the class's boxes (every box of the type) collect through collectSharedBox.
template <typename T>
void setSharedCollector(lua_State* L, const char* type)
{
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, &collectSharedBox<T>, 1);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
}

} // namespace lua
} // namespace kite
