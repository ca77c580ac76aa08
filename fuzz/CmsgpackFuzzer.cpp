// The MessagePack decoder over bytes from outside, in a fresh Lua state per
// input: everything at once, then object by object. Both walks must agree,
// offsets must only grow, and whatever was read must pack again, read back
// and, within the packing depth, read back as the same values.

#include "fuzz/LuaSameValues.h"
#include "kite/scripting/lua/modules/lua_cmsgpack.h"

#include <cstdint>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

// Fewer objects than this always pack again in one call.
const int kRepackable = 7000;
// Tables this deep below an argument pack as nil.
const int kPackedDepth = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = luaL_newstate();
    if (!L)
        return 0;
    lua_pushcfunction(L, luaopen_base);
    lua_call(L, 0, 0);
    if (!kite::fuzz::loadSameValues(L))
        abort();
    lua_settop(L, 0);
    luaopen_cmsgpack(L);
    const int module = lua_gettop(L);
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    const int input = lua_gettop(L);

    lua_getfield(L, module, "unpack");
    lua_pushvalue(L, input);
    const bool whole = lua_pcall(L, 1, LUA_MULTRET, 0) == 0;
    const int values = whole ? lua_gettop(L) - input : -1;
    if (whole && values > 0 && values < kRepackable) {
        // The values stay below the packed text for the comparison.
        lua_getfield(L, module, "pack");
        for (int i = 1; i <= values; ++i)
            lua_pushvalue(L, input + i);
        if (lua_pcall(L, values, 1, 0) != 0 || lua_type(L, -1) != LUA_TSTRING)
            abort();
        const int packed = lua_gettop(L);
        // What pack wrote reads back, as many values, whatever their depth.
        lua_getfield(L, module, "unpack");
        lua_pushvalue(L, packed);
        if (lua_pcall(L, 1, LUA_MULTRET, 0) != 0 || lua_gettop(L) - packed != values)
            abort();
        // Values within the packing depth (deeper tables pack as nil) read
        // back the same.
        bool shallow = true;
        for (int i = 1; i <= values && shallow; ++i) {
            lua_getglobal(L, "tabledepth");
            lua_pushvalue(L, input + i);
            if (lua_pcall(L, 1, 1, 0) != 0)
                abort();
            shallow = lua_tonumber(L, -1) <= kPackedDepth;
            lua_pop(L, 1);
        }
        if (shallow) {
            for (int i = 1; i <= values; ++i) {
                lua_getglobal(L, "same");
                lua_pushvalue(L, input + i);
                lua_pushvalue(L, packed + i);
                lua_pushinteger(L, kPackedDepth);
                if (lua_pcall(L, 3, 1, 0) != 0 || !lua_toboolean(L, -1))
                    abort();
                lua_pop(L, 1);
            }
        }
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
    if (whole && seen != values)
        abort();
    lua_close(L);
    return 0;
}
