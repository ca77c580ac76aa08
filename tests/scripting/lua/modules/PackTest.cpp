// The pack module in a real Lua state: the bytes of every code in both byte
// orders, the number conversions, counts, unpack stopping at short data, and
// the error texts.

#include <gtest/gtest.h>

#include <string>

#include "app/lua/lua_module_register.h"
#include "kite/scripting/lua/modules/lua_pack.h"
#include "tests/scripting/lua/modules/ModuleTestState.h"
#include "tests/support/LuaTestHarness.h"

namespace kite {
namespace test {
namespace {

// Checks a binary packing module from the script side: small Lua chunks call string.pack and
// string.unpack, and the results are compared as text. The fixture opens the module in a fresh
// state per test, and its two helpers turn table rows into chunks, one giving hex and the other a
// described result list. Rows are independent, so a failing one does not stop the rest of its
// table. The start-up test uses its own harness instead, because it has to see the string table
// before the module is loaded.
class Pack : public ModuleTestState
{
protected:
    void SetUp() override
    {
        // The base creates L and defines describe(), so it has to run first; until then L is null.
        ModuleTestState::SetUp();
        lua_pushcfunction(L, luaopen_pack);
        // No results are kept: the tests reach the functions through the string table, which
        // opening the module fills in.
        lua_call(L, 0, 0);
    }

    // The bytes string.pack gives, as hex; or the error.
    std::string packed(const std::string& arguments)
    {
        // The arguments are pasted in as Lua source, so a row can hold expressions such as 2^63,
        // 0/0 or string.rep(...), and Lua evaluates them.
        const std::string bytes = run("return string.pack(" + arguments + ")");
        // An error is passed through unconverted, so a failing row shows the Lua message rather
        // than its hex.
        return bytes.compare(0, 7, "error: ") == 0 ? bytes : toHex(bytes);
    }

    // describe() of string.unpack over the bytes (held by `data`) and the
    // rest of the arguments.
    std::string unpacked(const std::string& hex, const std::string& arguments)
    {
        // Going through a global keeps zero and high bytes out of the chunk's source, where they
        // would need escaping.
        setBytes("data", fromHex(hex));
        // run() keeps just a chunk's first result, so describe() folds the position and the values
        // into one string.
        return run("return describe(string.unpack(data, " + arguments + "))");
    }
};

TEST_F(Pack, EachCodeWritesItsBytesInTheCurrentOrder)
{
    const struct
    {
        const char* arguments;
        // Must match toHex() exactly: lower case, one blank between bytes, none at the ends.
        const char* hex;
    } cases[] = {
        {"'>I', 1", "00 00 00 01"},
        {"'<I', 1", "01 00 00 00"},
        {"'I', 1", "01 00 00 00"},
        {"'b', 300", "2c"},
        {"'b', -1", "ff"},
        {"'c', -1", "ff"},
        {"'c', 200", "c8"},
        {"'h', -2", "fe ff"},
        {"'>h', -2", "ff fe"},
        {"'H', 65535", "ff ff"},
        {"'H', 65536", "00 00"},
        {"'i', -1", "ff ff ff ff"},
        {"'i', 2.9", "02 00 00 00"},
        {"'i', -2.9", "fe ff ff ff"},
        {"'i', 3e9", "ff ff ff 7f"},
        {"'i', -3e9", "00 00 00 80"},
        {"'i', 0/0", "00 00 00 00"},
        {"'I', -5", "00 00 00 00"},
        {"'I', 5e9", "ff ff ff ff"},
        {"'l', -1", "ff ff ff ff ff ff ff ff"},
        {"'>l', 258", "00 00 00 00 00 00 01 02"},
        {"'l', 2^63", "ff ff ff ff ff ff ff 7f"},
        {"'L', -1", "00 00 00 00 00 00 00 00"},
        {"'L', 2^64", "ff ff ff ff ff ff ff ff"},
        {"'L', 2^63", "00 00 00 00 00 00 00 80"},
        {"'f', 0.5", "00 00 00 3f"},
        {"'>f', 0.5", "3f 00 00 00"},
        {"'f', 1e300", "00 00 80 7f"},
        {"'d', 0.5", "00 00 00 00 00 00 e0 3f"},
        {"'>d', 0.5", "3f e0 00 00 00 00 00 00"},
        {"'n', 1", "00 00 00 00 00 00 f0 3f"},
        {"'z', 'ab'", "61 62 00"},
        {"'p', 'abc'", "03 61 62 63"},
        {"'P', 'abc'", "03 00 61 62 63"},
        {"'>P', 'abc'", "00 03 61 62 63"},
        {"'a', 'ab'", "02 00 00 00 00 00 00 00 61 62"},
        {"'>a', 'ab'", "00 00 00 00 00 00 00 02 61 62"},
        {"'A', 'ab'", "61 62"},
        {"'p', ''", "00"},
        {"'z', 12", "31 32 00"}, // a number where a string goes, as Lua converts it
        // Counts repeat, a count of 0 skips, blanks and commas are ignored.
        {"'i0 b', 5", "05"},
        {"'b3', 1, 2, 3", "01 02 03"},
        {"'A2', 'a', 'bc'", "61 62 63"},
        {"'b,b b', 1, 2, 3", "01 02 03"},
        {"'<h>h=h', 1, 1, 1", "01 00 00 01 01 00"},
        {"'>5h', 1", "00 01"}, // a count after a byte-order code is ignored
        {"''", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hex, packed(c.arguments)) << c.arguments;

    // The longest strings the length fields hold.
    EXPECT_EQ("ff 78", packed("'p', string.rep('x', 255)").substr(0, 5));
    // One length byte and 255 characters make 256 bytes; each prints as two digits and a blank,
    // except that the first has no blank.
    EXPECT_EQ(256u * 3 - 1, packed("'p', string.rep('x', 255)").size());
    EXPECT_EQ("ff ff 78", packed("'P', string.rep('x', 65535)").substr(0, 8));
}

// Positions count from 1, and running out of data is no error: the results simply end, and the
// position is that of the first value not read. With 04 61 62 63 under p the length byte is not
// consumed either, so the position stays 1.
TEST_F(Pack, UnpackReadsEachCodeAndReturnsTheNextPositionFirst)
{
    const struct
    {
        const char* hex;
        // The format, then optionally the position to start at.
        const char* arguments;
        // Numbers carry 17 digits, so eight ff bytes under L, 2^64 - 1, show as the nearest
        // double, 1.8446744073709552e+19.
        const char* results;
    } cases[] = {
        {"61 62 63 64", "'A2'", "3 \"ab\""},
        {"61 62 63 64", "'A0'", "1 \"\""},
        {"61 62 63 64", "'A'", "2 \"a\""},
        {"61 62 63 64", "'A2A2'", "5 \"ab\" \"cd\""},
        {"61 62 63 64", "'A9'", "1"},
        {"01 00 00 00 02 00 00 00", "'i3'", "9 1 2"}, // the third does not fit
        {"01 02", "'b', 2", "3 2"},
        {"ff", "'c'", "2 -1"},
        {"ff", "'b'", "2 255"},
        {"fe ff", "'h'", "3 -2"},
        {"ff fe", "'>h'", "3 -2"},
        {"ff ff", "'H'", "3 65535"},
        {"ff ff ff ff", "'i'", "5 -1"},
        {"ff ff ff ff", "'I'", "5 4294967295"},
        {"ff ff ff ff ff ff ff ff", "'l'", "9 -1"},
        {"ff ff ff ff ff ff ff ff", "'L'", "9 1.8446744073709552e+19"},
        {"00 00 00 00 00 00 01 02", "'>L'", "9 258"},
        {"00 00 00 3f", "'f'", "5 0.5"},
        {"3f e0 00 00 00 00 00 00", "'>d'", "9 0.5"},
        {"00 00 00 00 00 00 f0 3f", "'n'", "9 1"},
        {"61 62 00 63 64", "'z'", "4 \"ab\""},
        {"61 62 00 63 64", "'z z'", "6 \"ab\" \"cd\""}, // no zero: to the end
        {"61 62 00", "'zz'", "4 \"ab\""},
        {"", "'z'", "1"},
        {"03 61 62 63", "'p'", "5 \"abc\""},
        {"04 61 62 63", "'p'", "1"}, // the string runs past the end
        {"03 00 61 62 63", "'P'", "6 \"abc\""},
        {"00 03 61 62 63", "'>P'", "6 \"abc\""},
        {"03 00 00 00 00 00 00 00 61 62 63", "'a'", "12 \"abc\""},
        {"ff ff ff ff ff ff ff ff 61", "'a'", "1"}, // a length no sum may wrap
        {"ff ff ff ff ff ff ff 7f 61", "'>a'", "1"},
        {"01 02 03", "'b0 b'", "2 1"},
        {"01 02 03", "'b99999999999999999999999'", "4 1 2 3"}, // a huge count stops at the end
        {"01 02 03", "'A99999999999999999999999'", "1"},
        {"01 00 00 01", "'<h>h'", "5 1 1"},
        {"01 02", "'b', 0", "0"}, // positions below 1 read nothing
        {"01 02", "'b', -7.5", "-7"},
        {"01 02", "'b', 3", "3"},
        {"01 02", "'b', 100", "100"},
        {"01 02", "'b', 2^62", "4.6116860184273879e+18"},
        {"01 02", "'b', 1/0", "9.2233720368547758e+18"},
        {"01", "'bbx'", "2 1"}, // stopped before the unknown code
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.results, unpacked(c.hex, c.arguments)) << c.hex << " " << c.arguments;

    // Strings have the functions as methods.
    EXPECT_EQ("3 1 2", run("return describe(('\\1\\2'):unpack('b2'))"));
}

TEST_F(Pack, WhatPackWritesUnpackReads)
{
    const struct
    {
        const char* format;
        const char* values;
    } cases[] = {
        {"bchHiIlLfdn", "255, -128, -32768, 65535, -2147483648, 4294967295, -2^53, 2^53, 0.25, 0.1, -1/3"},
        {">bchHiIlLfdn", "7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7"},
        {"zpPa", "'one', 'two', string.rep('3', 300), ''"},
        {">zpPa", "'', '', '', string.rep('4', 70000)"},
    };
    for (const auto& c : cases) {
        // select(2, ...) drops the position that unpack returns first. Comparing descriptions
        // works because 17 digits tell any two different doubles apart; on a mismatch the chunk
        // returns both texts.
        const std::string code = std::string("local s = string.pack('") + c.format + "', " + c.values + ") local got = describe(select(2, string.unpack(s, '" + c.format + "'))) local want = describe(" + c.values + ") return got == want and 'same' or got .. ' / ' .. want";
        EXPECT_EQ("same", run(code)) << c.format;
    }
}

// Argument numbers include what comes before the values: pack's first value is #2, after the
// format. A huge count fails at the first missing value, so b99999999999999999999 with one value
// complains about #3.
TEST_F(Pack, MisuseRaisesArgumentErrors)
{
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"string.pack('x')", "bad argument #1 to 'pack' (bad code `x')"},
        {"string.pack('b3')", "bad argument #2 to 'pack' (number expected, got no value)"},
        {"string.pack('3')", "bad argument #1 to 'pack' (bad code `3')"},
        {"string.pack('i', 'abc')", "bad argument #2 to 'pack' (number expected, got string)"},
        {"string.pack('bi', 1)", "bad argument #3 to 'pack' (number expected, got no value)"},
        {"string.pack('z', {})", "bad argument #2 to 'pack' (string expected, got table)"},
        {"string.pack('b99999999999999999999', 1)", "bad argument #3 to 'pack' (number expected, got no value)"},
        {"string.pack()", "bad argument #1 to 'pack' (string expected, got no value)"},
        // Strings longer than their length field holds.
        {"string.pack('p', string.rep('x', 256))", "bad argument #2 to 'pack' (string too long for `p')"},
        {"string.pack('bP', 1, string.rep('x', 65536))", "bad argument #3 to 'pack' (string too long for `P')"},
        {"string.unpack('ab', 'x')", "bad argument #2 to 'unpack' (bad code `x')"},
        {"string.unpack('ab', 'b?')", "bad argument #2 to 'unpack' (bad code `?')"},
        {"string.unpack({}, 'b')", "bad argument #1 to 'unpack' (string expected, got table)"},
        {"string.unpack('ab')", "bad argument #2 to 'unpack' (string expected, got no value)"},
        {"string.unpack('ab', 'b', 'x')", "bad argument #3 to 'unpack' (number expected, got string)"},
        {"string.unpack(string.rep('x', 10000), 'b10000')", "stack overflow (too many results to unpack)"},
    };
    // The parentheses stop the call from being a tail call, which would lose the function name
    // that Lua puts in the message.
    for (const auto& c : cases)
        EXPECT_EQ(std::string("error: ") + c.error, run(std::string("return (") + c.call + ")")) << c.call;
}

// Start-up only preloads "pack": requiring it adds the functions to string.
TEST(PackStartUp, RequireAddsTheFunctionsToTheStringTable)
{
    LuaTestHarness lua;
    ASSERT_EQ("", lua.run("string.pack, string.unpack = 'old', 'old'"));
    lua_module_register_proj(lua.state());
    // The 'old' placeholder still being there shows that registration did not run the module.
    EXPECT_EQ("function nil old", lua.eval("type(package.preload.pack) .. ' ' .. tostring(package.loaded.pack) .. ' '"
                                           " .. string.pack"));
    // require gives true for a loader that returns nothing. It stands first in the expression so
    // that string.pack is looked up after the module has replaced 'old'.
    EXPECT_EQ("true 00 01", lua.eval("tostring(require('pack')) .. ' ' .. string.format('%02x %02x',"
                                     " string.pack('>h', 1):byte(1, 2))"));
}

} // namespace
} // namespace test
} // namespace kite
