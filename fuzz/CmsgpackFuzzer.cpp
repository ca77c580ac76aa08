// The MessagePack decoder over bytes from outside, in a fresh Lua state per
// input: everything at once, then object by object. Both walks must agree,
// offsets must only grow, and whatever was read must pack again.

#include "scripting/lua/modules/lua_cmsgpack.h"

#include <cstdint>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
}

namespace {

// Fewer objects than this always pack again in one call.
const int kRepackable = 7000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = luaL_newstate();
    if (!L)
        return 0;
    luaopen_cmsgpack(L);
    const int module = lua_gettop(L);
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    const int input = lua_gettop(L);

    lua_getfield(L, module, "unpack");
    lua_pushvalue(L, input);
    const bool whole = lua_pcall(L, 1, LUA_MULTRET, 0) == 0;
    const int count = whole ? lua_gettop(L) - input : -1;
    if (whole && count > 0 && count < kRepackable) {
        lua_getfield(L, module, "pack");
        lua_insert(L, input + 1);
        if (lua_pcall(L, count, 1, 0) != 0 || lua_type(L, -1) != LUA_TSTRING)
            abort();
    }
    lua_settop(L, input);

    int seen = 0;
    lua_Number offset = 0;
    for (;;) {
        lua_getfield(L, module, "unpack_one");
        lua_pushvalue(L, input);
        lua_pushnumber(L, offset);
        if (lua_pcall(L, 2, LUA_MULTRET, 0) != 0) {
            // One object at a time fails only where all at once failed.
            if (whole)
                abort();
            break;
        }
        const int results = lua_gettop(L) - input;
        const lua_Number next = lua_tonumber(L, input + 1);
        lua_settop(L, input);
        if (results == 1) { // nothing was left
            if (next != -1 || size_t(offset) != size)
                abort();
            break;
        }
        if (results != 2)
            abort();
        ++seen;
        if (next == -1)
            break;
        if (next <= offset || next >= lua_Number(size))
            abort();
        offset = next;
    }
    if (whole && seen != count)
        abort();
    lua_close(L);
    return 0;
}
