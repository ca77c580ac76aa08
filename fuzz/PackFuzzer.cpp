// string.unpack of the pack module with a format and data from outside, all
// inputs in one Lua state (the module keeps no state); the values read then
// go back through string.pack with the same format. Input: a format length
// byte, a start position byte (signed), the format, then the data.
// Unpack must never fail on short data, only on a bad code, and the position
// it returns lies between the start and the end of the data.
//
// Round trips, item by item as the format reads them. Each value read packs
// again into the bytes it was read from and reads back as the same value,
// with the code's byte order and, for "A", the value's length as the count
// (unpack takes an "A" count as the length, pack as a repetition). Only the
// bytes may differ, where the rules say so:
//   f d n  a NaN: a Lua number keeps no NaN payload;
//   l L    2^53 or more in magnitude: the double read may have rounded the
//          integer;
//   z      read up to the end of the data, without a zero byte: pack writes
//          the terminator.
// The values read back the same in every case (NaN as NaN).

#include "fuzz/LuaSameValues.h"
#include "kite/scripting/lua/modules/lua_pack.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

// Fewer values than this always pack and unpack again in one call.
const int kPackRepackable = 7000;

const char* const kPackRoundTrip = "local data, format, init, position, values, n = ...\n"
                                   "local widths = {b = 1, c = 1, h = 2, H = 2, i = 4, I = 4, f = 4, l = 8, L = 8, d = 8, n = 8}\n"
                                   "local fields = {p = 1, P = 2, a = 8}\n"
                                   // The items unpack read: one per value, in format order.
                                   "local items, order, i = {}, '=', 1\n"
                                   "while #items < n do\n"
                                   "  if i > #format then error('more values than items') end\n"
                                   "  local code = format:sub(i, i)\n"
                                   "  local digits = format:match('^%d+', i + 1)\n"
                                   "  i = i + 1 + (digits and #digits or 0)\n"
                                   "  local count = digits and tonumber(digits) or 1\n"
                                   "  if code == '<' or code == '>' or code == '=' then order = code\n"
                                   "  elseif code == 'A' then items[#items + 1] = {code, order}\n"
                                   "  elseif widths[code] or fields[code] or code == 'z' then\n"
                                   "    for k = 1, math.min(count, n - #items) do items[#items + 1] = {code, order} end\n"
                                   "  elseif code ~= ' ' and code ~= ',' then error('an item of code ' .. code) end\n"
                                   "end\n"
                                   "local at, packs, unpacks, sizes, canonical = init, {}, {}, {}, {}\n"
                                   "for k = 1, n do\n"
                                   "  local code, order, v = items[k][1], items[k][2], values[k]\n"
                                   "  local width = widths[code]\n"
                                   "  if width then\n"
                                   "    if type(v) ~= 'number' then error('item ' .. k .. ' is no number') end\n"
                                   "    sizes[k] = width\n"
                                   "    canonical[k] = data:sub(at, at + width - 1)\n"
                                   "    if v ~= v or ((code == 'l' or code == 'L') and math.abs(v) >= 2^53) then canonical[k] = false end\n"
                                   "    at = at + width\n"
                                   "  else\n"
                                   "    if type(v) ~= 'string' then error('item ' .. k .. ' is no string') end\n"
                                   "    if code == 'z' then\n"
                                   "      if v:find('\\0', 1, true) then error('item ' .. k .. ' holds a zero byte') end\n"
                                   "      sizes[k] = #v + 1\n"
                                   "      canonical[k] = data:sub(at, at + #v - 1) .. '\\0'\n"
                                   "      local ended = at + #v > #data\n"
                                   "      if not ended and data:byte(at + #v) ~= 0 then error('item ' .. k .. ' ends before no zero byte') end\n"
                                   "      at = at + #v + (ended and 0 or 1)\n"
                                   "    else\n"
                                   "      sizes[k] = (fields[code] or 0) + #v\n"
                                   "      canonical[k] = data:sub(at, at + sizes[k] - 1)\n"
                                   "      at = at + sizes[k]\n"
                                   "    end\n"
                                   "  end\n"
                                   "  packs[k] = order .. code\n"
                                   "  unpacks[k] = order .. code .. (code == 'A' and #v or '')\n"
                                   "end\n"
                                   "if at ~= position then error('the items end at ' .. at .. ', unpack said ' .. position) end\n"
                                   "local packed = string.pack(table.concat(packs, ' '), unpack(values, 1, n))\n"
                                   "local from = 1\n"
                                   "for k = 1, n do\n"
                                   "  local bytes = packed:sub(from, from + sizes[k] - 1)\n"
                                   "  if #bytes ~= sizes[k] or (canonical[k] and bytes ~= canonical[k]) then\n"
                                   "    error('item ' .. k .. ' (' .. packs[k] .. ') packs into other bytes')\n"
                                   "  end\n"
                                   "  from = from + sizes[k]\n"
                                   "end\n"
                                   "if from ~= #packed + 1 then error('pack wrote more than its items') end\n"
                                   "local function keep(...) return {n = select('#', ...), ...} end\n"
                                   "local again = keep(string.unpack(packed, table.concat(unpacks, ',')))\n"
                                   "if again.n ~= n + 1 or again[1] ~= #packed + 1 then error('the packed items read back as others') end\n"
                                   "for k = 1, n do\n"
                                   "  if not same(values[k], again[k + 1]) then error('item ' .. k .. ' (' .. packs[k] .. ') reads back another value') end\n"
                                   "end\n";

// The state with the module, `same` and the round trip (global "roundtrip").
lua_State* packState()
{
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        if (!state)
            abort();
        luaL_openlibs(state);
        lua_pushcfunction(state, luaopen_pack);
        lua_call(state, 0, 0);
        if (!kite::fuzz::loadSameValues(state))
            abort();
        if (luaL_loadstring(state, kPackRoundTrip) != 0) {
            std::fprintf(stderr, "fuzz_pack: %s\n", lua_tostring(state, -1));
            abort();
        }
        lua_setglobal(state, "roundtrip");
        return state;
    }();
    return L;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t formatLength = std::min<size_t>(data[0], size - 2);
    const int init = static_cast<int8_t>(data[1]);
    const char* format = reinterpret_cast<const char*>(data + 2);
    const char* bytes = format + formatLength;
    const size_t length = size - 2 - formatLength;

    lua_State* L = packState();
    lua_settop(L, 0);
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
        lua_settop(L, 0);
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

    if (init >= 1 && results - 1 < kPackRepackable) {
        const int values = results - 1;
        lua_getglobal(L, "roundtrip");
        lua_pushlstring(L, bytes, length);
        lua_pushlstring(L, format, formatLength);
        lua_pushinteger(L, init);
        lua_pushnumber(L, position);
        lua_createtable(L, values, 0);
        for (int k = 1; k <= values; ++k) {
            lua_pushvalue(L, strings + 1 + k);
            lua_rawseti(L, -2, k);
        }
        lua_pushinteger(L, values);
        if (lua_pcall(L, 6, 0, 0) != 0) {
            std::fprintf(stderr, "fuzz_pack: %s\n", lua_tostring(L, -1));
            abort();
        }
    }

    // Pack takes the same format; mismatched counts and types are errors,
    // never anything worse.
    lua_getfield(L, strings, "pack");
    lua_pushlstring(L, format, formatLength);
    lua_replace(L, strings + 1); // the position makes way for the format
    lua_insert(L, strings + 1);
    if (lua_pcall(L, results, 1, 0) == 0 && lua_type(L, -1) != LUA_TSTRING)
        abort();
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
