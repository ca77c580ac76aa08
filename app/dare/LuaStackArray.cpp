/*
 * Gives one process-wide LockedPointerMap a typed face. A lookup copies the pointer out under the
 * map's mutex and uses it after release, so callers of get must know that the stack is still
 * alive.
 */
#include "app/dare/LuaStackArray.h"

#include <cstdio>

LuaStackArray* LuaStackArray::getInstance()
{
    static LuaStackArray* instance = new LuaStackArray();
    return instance;
}

void LuaStackArray::insert(int32_t id, kite::LuaStack* stack)
{
    _stacks.insert(id, stack);
}

kite::LuaStack* LuaStackArray::get(int32_t id)
{
    kite::LuaStack* stack = nullptr;
    if (!_stacks.find(id, &stack)) {
        std::printf("err: LuaStackArray::get() 没有此键值\n");
        return nullptr;
    }
    return stack;
}

bool LuaStackArray::remove(int32_t id)
{
    return _stacks.remove(id);
}

bool LuaStackArray::remove(int32_t id, kite::LuaStack* stack)
{
    return _stacks.remove(id, stack);
}
