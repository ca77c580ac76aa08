/*
 * Gives a Lua function a lasting integer id by way of two registry tables, one from function to id
 * and one from id to retain count.
 */
#include "kite/scripting/lua/bridges/LuaBridge.h"

#include <atomic>

namespace kite {

namespace {

const char* const kFunctionIds = "lua_bridge_function_id";
const char* const kRetainCounts = "lua_bridge_function_id_retain";

// Atomic because Lua states on different threads share this one counter.
std::atomic<int> s_newFunctionId {0};

// Pushes registry[key], making an empty table there when missing.
void pushBridgeTable(lua_State* L, const char* key)
{
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

} // namespace

int LuaBridge::retainLuaFunction(lua_State* L, int functionIndex, int* retainCount)
{
    int top = lua_gettop(L);
    // Made absolute before the pushes below shift relative positions: with three values on the
    // stack, -1 becomes 3.
    if (functionIndex < 0)
        functionIndex = top + functionIndex + 1;
    if (functionIndex < 1 || !lua_isfunction(L, functionIndex)) {
        if (retainCount)
            *retainCount = 0;
        return 0;
    }

    pushBridgeTable(L, kFunctionIds); /* ids */
    pushBridgeTable(L, kRetainCounts); /* ids counts */

    lua_pushvalue(L, functionIndex);
    lua_rawget(L, -3);
    int functionId = 0;
    if (lua_isnumber(L, -1)) {
        functionId = static_cast<int>(lua_tointeger(L, -1));
    } else {
        functionId = ++s_newFunctionId;
        lua_pushvalue(L, functionIndex);
        lua_pushinteger(L, functionId);
        // The failed lookup's nil is still on the stack, so from the top lie id, function, nil,
        // counts, ids: ids is at -5.
        lua_rawset(L, -5);
    }
    lua_pop(L, 1);

    lua_pushinteger(L, functionId);
    lua_rawget(L, -2);
    // An id without a count starts at 1.
    int count = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) + 1 : 1;
    lua_pop(L, 1);
    lua_pushinteger(L, functionId);
    lua_pushinteger(L, count);
    lua_rawset(L, -3);

    lua_settop(L, top);
    if (retainCount)
        *retainCount = count;
    return functionId;
}

} // namespace kite
