#pragma once
// Tables of Lua calls against the generated bindings: each case is a chunk
// whose returned value is compared as text (points, sizes, rectangles and
// arrays shown compactly), or, for an expected text starting with "error: ",
// the error it raises, matched as the end of the message (the VM puts the
// script position in front).

#include "tests/support/LuaTestHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite {
namespace test {

struct LuaCase
{
    const char* code;
    std::string expected;
};

// Defines probe(code) in the harness's state: the chunk's result as text, or
// "error: " and the message.
inline void defineLuaProbe(LuaTestHarness& lua)
{
    ASSERT_EQ("", lua.run(R"lua(
        function show(v)
            if type(v) ~= "table" then return tostring(v) end
            if v.width and v.x then return string.format("%g,%g %gx%g", v.x, v.y, v.width, v.height) end
            if v.width then return string.format("%gx%g", v.width, v.height) end
            if v.x then return string.format("%g,%g", v.x, v.y) end
            local parts = {}
            for i = 1, #v do parts[i] = show(v[i]) end
            return "{" .. table.concat(parts, ",") .. "}"
        end
        function probe(code)
            local f = assert(loadstring(code))
            local ok, r = pcall(f)
            if ok then return show(r) end
            return "error: " .. tostring(r)
        end
    )lua"));
}

inline void expectLuaCases(LuaTestHarness& lua, const std::vector<LuaCase>& cases)
{
    static const std::string kError = "error: ";
    for (const LuaCase& c : cases) {
        const std::string actual = lua.eval(std::string("probe([==[") + c.code + "]==])");
        if (c.expected.compare(0, kError.size(), kError) == 0) {
            const std::string tail = c.expected.substr(kError.size());
            const bool raised = actual.compare(0, kError.size(), kError) == 0;
            EXPECT_TRUE(raised && actual.size() >= tail.size()
                        && actual.compare(actual.size() - tail.size(), tail.size(), tail) == 0)
                << c.code << "\n  raised: [" << actual << "]\n  expected to end with: [" << tail << "]";
        } else {
            EXPECT_EQ(c.expected, actual) << c.code;
        }
    }
}

} // namespace test
} // namespace kite
