#pragma once
// The Lua stack of every script thread, by thread id (1 is the main state,
// workers have 2, 3, ...). Process-wide and safe to use from any thread; the
// registry does not own the stacks. Scripts cannot reach it.

#include <cstdint>

#include "app/dare/LockedPointerMap.h"

namespace kite {
class LuaStack;
}

class LuaStackArray
{
public:
    // Made empty on first use, never freed; two threads asking at once get
    // the same registry.
    static LuaStackArray* getInstance();

    // An id that is already registered keeps its stack.
    void insert(int32_t id, kite::LuaStack* stack);
    // The stack of the id; null, with one line on standard output, when the
    // id is not registered.
    kite::LuaStack* get(int32_t id);
    // Forgets the id, for the owner of a stack that is going away; false
    // when it was not registered.
    bool remove(int32_t id);
    // Forgets the id only while it names this stack.
    bool remove(int32_t id, kite::LuaStack* stack);

private:
    LuaStackArray() = default;

    LockedPointerMap<int32_t, kite::LuaStack> _stacks;
};
