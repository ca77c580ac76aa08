// string.unpack of the pack module with a format and data from outside, in a
// fresh Lua state per input; the values read then go back through
// string.pack with the same format. Input: a format length byte, a start
// position byte (signed), the format, then the data.
// Unpack must never fail on short data, only on a bad code, and the position
// it returns lies between the start and the end of the data.

#include "scripting/lua/modules/lua_pack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t formatLength = std::min<size_t>(data[0], size - 2);
    const int init = static_cast<int8_t>(data[1]);
    const char* format = reinterpret_cast<const char*>(data + 2);
    const char* bytes = format + formatLength;
    const size_t length = size - 2 - formatLength;

    lua_State* L = luaL_newstate();
    if (!L)
        return 0;
    lua_pushcfunction(L, luaopen_pack);
    lua_call(L, 0, 0);
    lua_getglobal(L, "string");
    const int strings = lua_gettop(L);

    lua_getfield(L, strings, "unpack");
    lua_pushlstring(L, bytes, length);
    lua_pushlstring(L, format, formatLength);
    lua_pushinteger(L, init);
    if (lua_pcall(L, 3, LUA_MULTRET, 0) != 0) {
        // The errors unpack has: a code it does not know, more values than
        // the Lua stack holds.
        const char* message = lua_tostring(L, -1);
        if (!message || (!std::strstr(message, "bad code `") && !std::strstr(message, "too many results")))
            abort();
        lua_close(L);
        return 0;
    }
    const int results = lua_gettop(L) - strings;
    const lua_Number position = lua_tonumber(L, strings + 1);
    if (results < 1)
        abort();
    if (init < 1) {
        if (results != 1 || position != init)
            abort();
    } else if (position < init || position > std::max<lua_Number>(init, lua_Number(length) + 1)) {
        abort();
    }

    // Pack takes the same format; mismatched counts and types are errors,
    // never anything worse.
    lua_getfield(L, strings, "pack");
    lua_pushlstring(L, format, formatLength);
    lua_replace(L, strings + 1); // the position makes way for the format
    lua_insert(L, strings + 1);
    if (lua_pcall(L, results, 1, 0) == 0 && lua_type(L, -1) != LUA_TSTRING)
        abort();
    lua_close(L);
    return 0;
}
