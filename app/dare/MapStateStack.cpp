/*
 * Maps state addresses to stacks in one process-wide LockedPointerMap. The lock covers the lookup
 * alone, so the stack's owner must keep it alive while a caller uses the returned pointer.
 */
#include "app/dare/MapStateStack.h"

#include <cstdio>

MapStateStack* MapStateStack::getInstance()
{
    static MapStateStack* instance = new MapStateStack();
    return instance;
}

void MapStateStack::insert(lua_State* state, kite::LuaStack* stack)
{
    _stacks.insert(state, stack);
}

kite::LuaStack* MapStateStack::getStackByState(lua_State* state)
{
    kite::LuaStack* stack = nullptr;
    if (!_stacks.find(state, &stack)) {
        std::printf("err: MapStateStack::getStackByState() 没有此键值\n");
        return nullptr;
    }
    return stack;
}

bool MapStateStack::remove(lua_State* state)
{
    return _stacks.remove(state);
}
