#pragma once
// The Lua stack that owns a Lua state, for native functions that are handed
// only the state. Process-wide and safe to use from any thread; the registry
// does not own the stacks or the states. Scripts cannot reach it.

#include "app/dare/LockedPointerMap.h"

extern "C" {
#include <lua.h>
}

namespace kite {
class LuaStack;
}

class MapStateStack
{
public:
    // Made empty on first use, never freed; two threads asking at once get
    // the same registry.
    static MapStateStack* getInstance();

    // A state that is already registered keeps its stack.
    void insert(lua_State* state, kite::LuaStack* stack);
    // The stack of the state; null, with one line on standard output, when
    // the state is not registered (a coroutine of a registered state is not).
    kite::LuaStack* getStackByState(lua_State* state);
    // Forgets the state. Whoever closes a registered state calls this first:
    // the allocator may give a later state the same address, and that state
    // must not be taken for the closed one. False when it was not registered.
    bool remove(lua_State* state);

private:
    MapStateStack() = default;

    LockedPointerMap<lua_State*, kite::LuaStack> _stacks;
};
