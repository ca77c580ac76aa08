#pragma once
// A bare Lua state for the extension module tests, with the helpers they
// share: bytes written and read as hex ("01 cc 80"), and script results
// described as one comparable line.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace kite {
namespace test {

// describe(...): each value as text, joined by blanks: numbers with 17
// digits, strings quoted, tables as their pairs sorted by key text.
const char* const kDescribeLua = R"(
local function d(v)
    local t = type(v)
    if t == 'string' then return string.format('%q', v) end
    if t == 'number' then return string.format('%.17g', v) end
    if t ~= 'table' then return tostring(v) end
    local parts = {}
    for k, x in pairs(v) do parts[#parts + 1] = '[' .. d(k) .. ']=' .. d(x) end
    table.sort(parts)
    return '{' .. table.concat(parts, ',') .. '}'
end
function describe(...)
    local out = {}
    for i = 1, select('#', ...) do out[i] = d((select(i, ...))) end
    return table.concat(out, ' ')
end
)";

inline std::string toHex(const std::string& bytes)
{
    std::string hex;
    char digits[4];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, hex.empty() ? "%02x" : " %02x", c);
        hex += digits;
    }
    return hex;
}

// "01 cc 80" (blanks optional, either case) as bytes.
inline std::string fromHex(const std::string& hex)
{
    std::string bytes;
    int high = -1;
    for (char c : hex) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f'                                    ? c - 'a' + 10
                                                                      : -1;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes += char(high * 16 + v);
            high = -1;
        }
    }
    return bytes;
}

class ModuleTestState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(0, luaL_dostring(L, kDescribeLua));
    }

    void TearDown() override { lua_close(L); }

    // Sets the global `name` to the bytes.
    void setBytes(const char* name, const std::string& bytes)
    {
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, name);
    }

    // The first result of a chunk as a string (bytes as they are), or
    // "error: " and the message without the chunk's position; the stack is
    // left as it was.
    std::string run(const std::string& chunk)
    {
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            result = std::string("error: ") + withoutPosition(lua_tostring(L, -1));
        } else {
            size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            result = s ? std::string(s, len) : "(not a string)";
        }
        lua_settop(L, top);
        return result;
    }

    // The message without a leading "[string \"...\"]:1: ".
    static std::string withoutPosition(const std::string& message)
    {
        const size_t end = message.find("\"]:");
        if (message.compare(0, 9, "[string \"") != 0 || end == std::string::npos)
            return message;
        size_t at = end + 3;
        while (at < message.size() && message[at] >= '0' && message[at] <= '9')
            ++at;
        return message.compare(at, 2, ": ") == 0 ? message.substr(at + 2) : message;
    }

    lua_State* L = nullptr;
};

} // namespace test
} // namespace kite
