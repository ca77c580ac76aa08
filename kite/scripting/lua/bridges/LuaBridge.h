#pragma once
// Function ids of the platform class bridge: a Lua function handed to a
// platform call is kept under one id per function with a retain count.

extern "C" {
#include <lua.h>
}

namespace kite {

class LuaBridge
{
public:
    // The function's id (first id 1, process-wide) with its retain count
    // raised; the count is written through retainCount when given. The
    // stack is unchanged. A value that is not a function gives 0.
    static int retainLuaFunction(lua_State* L, int functionIndex, int* retainCount);
};

} // namespace kite
