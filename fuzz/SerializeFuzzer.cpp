// The serialize module's string reader over arbitrary bytes, each input in a
// fresh Lua state. Whatever reads back must also go through every other
// shape: packed again as a chain, flattened into a buffer, read from the
// buffer and from the chain, written and read again as a string. Those must
// all succeed with the same values (what a reader accepts, the writer can
// write), so a failure there aborts like a crash.

#include "fuzz/LuaSameValues.h"
#include "kite/scripting/lua/modules/lua_serialize.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

const char* const kRoundTrip = "local input = ...\n"
                               "local function pack(...) return {n = select('#', ...), ...} end\n"
                               "local r = pack(pcall(serialize.deseristring_string, input))\n"
                               "if not r[1] then\n"
                               "  if type(r[2]) ~= 'string' then error('error without a message') end\n"
                               "  return\n"
                               "end\n"
                               "local n = r.n - 1\n"
                               // Enough values to fill a call's stack are only read, not written again.
                               "if n > 1000 then return end\n"
                               "local values = {}\n"
                               "for i = 1, n do values[i] = r[i + 1] end\n"
                               "local chain = serialize.pack(unpack(values, 1, n))\n"
                               "local buffer, size = serialize.serialize(chain)\n"
                               "local fromBuffer = pack(serialize.deserialize(buffer))\n"
                               "serialize.release(buffer)\n"
                               "local fromChain = pack(serialize.unpack(chain))\n"
                               "local again = serialize.serialize_string(unpack(values, 1, n))\n"
                               "local fromString = pack(serialize.deseristring_string(again))\n"
                               "if fromBuffer.n ~= n or fromChain.n ~= n or fromString.n ~= n or #again ~= size then\n"
                               "  error('round trip lost values')\n"
                               "end\n"
                               "for i = 1, n do\n"
                               "  if not (same(values[i], fromBuffer[i]) and same(values[i], fromChain[i])\n"
                               "          and same(values[i], fromString[i])) then\n"
                               "    error('round trip changed value ' .. i)\n"
                               "  end\n"
                               "end\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_serialize);
    lua_call(L, 0, 1);
    lua_setglobal(L, "serialize");
    if (!kite::fuzz::loadSameValues(L))
        abort();
    if (luaL_loadstring(L, kRoundTrip) != 0) {
        fprintf(stderr, "fuzz_serialize: %s\n", lua_tostring(L, -1));
        abort();
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        fprintf(stderr, "fuzz_serialize: %s\n", lua_tostring(L, -1));
        abort();
    }
    lua_close(L);
    return 0;
}
