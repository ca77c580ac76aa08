// The MessagePack module in a real Lua state: the bytes of every form at its
// boundaries, what each form decodes to, offsets and limits, every error
// text, truncated and lying input, and the nesting limits of both directions.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/lua/lua_module_register.h"
#include "kite/scripting/lua/modules/lua_cmsgpack.h"
#include "tests/scripting/lua/modules/ModuleTestState.h"
#include "tests/support/LuaTestHarness.h"

namespace kite {
namespace test {
namespace {

// Opens the module in each test's state and offers both directions as text: packed() runs a Lua
// argument list through pack and shows the bytes as hex, decoded() feeds hex to a decoder and
// shows what describe() makes of the results. A Lua error comes back as text starting with "error:
// ", so failures compare like other results.
class Cmsgpack : public ModuleTestState
{
protected:
    void SetUp() override
    {
        ModuleTestState::SetUp();
        luaopen_cmsgpack(L);
        lua_setglobal(L, "cmsgpack");
        // nested(n, inner): n tables each holding the next, the innermost holding inner.
        ASSERT_EQ("", run("function nested(n, inner) local t = inner for i = 1, n do t = {t} end return t end"
                          " return ''"));
    }

    // The bytes cmsgpack.pack gives for the argument list, as hex.
    std::string packed(const std::string& arguments)
    {
        const std::string bytes = run("return cmsgpack.pack(" + arguments + ")");
        // An error text is passed through readable instead of as hex. Packed bytes could only be
        // taken for one if they spelled "error: ", which needs integers such as 101 and 114 in a
        // row.
        return bytes.compare(0, 7, "error: ") == 0 ? bytes : toHex(bytes);
    }

    // describe() of what a decoder call gives for the bytes, held by the
    // global `input` (the call names it: "cmsgpack.unpack(input)").
    std::string decoded(const std::string& hex, const std::string& call = "cmsgpack.unpack(input)")
    {
        setBytes("input", fromHex(hex));
        // The call stands inside describe(), so all its results are passed on, not just the first.
        // Tests with their own globals pass an empty hex string and name them in the call.
        return run("return describe(" + call + ")");
    }
};

TEST_F(Cmsgpack, EachNumberTakesItsSmallestForm)
{
    // The cases sit on both sides of each limit. A whole number takes an integer form: 255 fits cc
    // and one byte, 256 needs cd and two. -33 is just below the one-byte range, so it becomes d0
    // with 256 - 33 = 223, df. Other numbers take float 32 only when it gives back the same value,
    // as 0.5 does and 0.1 does not.
    const struct
    {
        const char* value;
        const char* hex;
    } cases[] = {
        {"0", "00"},
        {"1", "01"},
        {"127", "7f"},
        {"128", "cc 80"},
        {"255", "cc ff"},
        {"256", "cd 01 00"},
        {"65535", "cd ff ff"},
        {"65536", "ce 00 01 00 00"},
        {"4294967295", "ce ff ff ff ff"},
        {"4294967296", "cf 00 00 00 01 00 00 00 00"},
        {"2^53 + 2", "cf 00 20 00 00 00 00 00 02"},
        {"-1", "ff"},
        {"-32", "e0"},
        {"-33", "d0 df"},
        {"-128", "d0 80"},
        {"-129", "d1 ff 7f"},
        {"-32768", "d1 80 00"},
        {"-32769", "d2 ff ff 7f ff"},
        {"-2147483648", "d2 80 00 00 00"},
        {"-2147483649", "d3 ff ff ff ff 7f ff ff ff"},
        {"-2^63", "d3 80 00 00 00 00 00 00 00"},
        {"-0.0", "00"},
        // 2^63 has no signed 64-bit form; as a float it is exact.
        {"2^63", "ca 5f 00 00 00"},
        {"0.5", "ca 3f 00 00 00"},
        {"-2.5", "ca c0 20 00 00"},
        {"0.1", "cb 3f b9 99 99 99 99 99 9a"},
        {"1/0", "ca 7f 80 00 00"},
        {"-1/0", "ca ff 80 00 00"},
        {"3.4028234663852886e38", "ca 7f 7f ff ff"},
        {"3.4028235677973366e38", "cb 47 ef ff ff f0 00 00 00"},
        {"1e300", "cb 7e 37 e4 3c 88 00 75 9c"},
        {"1e-300", "cb 01 a5 6e 1f c2 f8 f3 59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hex, packed(c.value)) << c.value;
    // NaN never equals its float: always float 64.
    EXPECT_EQ("cb", packed("0/0").substr(0, 2));
}

TEST_F(Cmsgpack, StringsAreFixstrStr16OrStr32AndOtherValuesTheirByte)
{
    // The string header holds the length: 31 gives a0 + 1f = bf, 32 needs da with two length
    // bytes, so 32 + 3 = 35 bytes in all, and 65536 needs db with four, 65541. Functions, threads
    // and userdata become nil, c0.
    const struct
    {
        const char* arguments;
        const char* head; // the first bytes
        size_t size; // all bytes
    } cases[] = {
        {"''", "a0", 1},
        {"'a\\0b'", "a3 61 00 62", 4},
        {"string.rep('x', 31)", "bf 78", 32},
        {"string.rep('x', 32)", "da 00 20 78", 35},
        {"string.rep('x', 255)", "da 00 ff", 258},
        {"string.rep('x', 65535)", "da ff ff", 65538},
        {"string.rep('x', 65536)", "db 00 01 00 00 78", 65541},
        {"nil, true", "c0 c3", 2},
        {"false", "c2", 1},
        {"print", "c0", 1},
        {"coroutine.create(print)", "c0", 1},
        {"io.stdout", "c0", 1},
        {"1, 'a', {}", "01 a1 61 90", 4},
    };
    for (const auto& c : cases) {
        const std::string hex = packed(c.arguments);
        EXPECT_EQ(c.head, hex.substr(0, std::string(c.head).size())) << c.arguments;
        // The hex text has two digits per byte and a space between bytes, so n bytes make 3n - 1
        // characters; 4 bytes are 11.
        EXPECT_EQ(c.size * 3 - 1, hex.size()) << c.arguments;
    }
}

TEST_F(Cmsgpack, TablesWithKeysOneToNAreArraysAllOthersMaps)
{
    // A table is an array only if its keys are exactly 1 to n, in whatever order they were set; a
    // hole, a key 0 or an extra name makes it a map. The metatable row shows that the real
    // contents count: __len says 3, but the table is packed as empty.
    const struct
    {
        const char* value;
        const char* head;
        // 0 means only the head is compared, as for the map of 65536 pairs, whose keys from -1 to
        // -65536 take from one to five bytes each.
        size_t size;
    } cases[] = {
        {"{}", "90", 1},
        {"{1, 2, 3}", "93 01 02 03", 4},
        {"{[3] = 3, [1] = 1, [2] = 2}", "93 01 02 03", 4},
        {"{1, nil, 3}", "82", 5},
        {"{[1] = 1, [3] = 3}", "82", 5},
        {"{[0] = 1}", "81 00 01", 3},
        {"{[1.5] = 1}", "81 ca 3f c0 00 00 01", 7},
        {"{[2^31] = 1}", "81 ce 80 00 00 00 01", 7},
        {"{a = 1}", "81 a1 61 01", 4},
        {"{1, a = 1}", "82", 6},
        {"setmetatable({}, {__index = function() return 1 end, __len = function() return 3 end})", "90", 1},
        {"{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}", "9f 01", 16},
        {"{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}", "dc 00 10 01", 19},
        {"(function() local t = {} for i = 1, 65535 do t[i] = 97 end return t end)()", "dc ff ff 61", 65538},
        {"(function() local t = {} for i = 1, 65536 do t[i] = 0 end return t end)()", "dd 00 01 00 00 00", 65541},
        {"(function() local t = {} for i = 1, 15 do t['k' .. i] = 0 end return t end)()", "8f", 1 + 9 * 4 + 6 * 5},
        {"(function() local t = {} for i = 1, 16 do t[-i] = 0 end return t end)()", "de 00 10", 3 + 16 * 2},
        {"(function() local t = {} for i = 1, 65536 do t[-i] = true end return t end)()", "df 00 01 00 00", 0},
    };
    for (const auto& c : cases) {
        const std::string hex = packed(c.value);
        EXPECT_EQ(c.head, hex.substr(0, std::string(c.head).size())) << c.value;
        if (c.size) {
            EXPECT_EQ(c.size * 3 - 1, hex.size()) << c.value;
        }
    }
}

TEST_F(Cmsgpack, TablesSixteenLevelsBelowAnArgumentAreNil)
{
    // One "91 " is the header of an array with one element, three characters of hex, so substr(0,
    // 15 * 3) below keeps fifteen levels.
    std::string arrays16;
    for (int i = 0; i < 16; ++i)
        arrays16 += "91 ";
    // 17 tables: the innermost sits 16 levels down.
    EXPECT_EQ(arrays16 + "c0", packed("nested(16, {})"));
    EXPECT_EQ(arrays16.substr(0, 15 * 3) + "90", packed("nested(15, {})"));
    // Keys count as a level too: a key that deep would be nil, which no
    // table takes, so its pair is left out. Every argument starts again at
    // the top.
    EXPECT_EQ(arrays16.substr(0, 15 * 3) + "80", packed("nested(15, {[{}] = 1})"));
    EXPECT_EQ(arrays16.substr(0, 15 * 3) + "81 a1 61 01", packed("nested(15, {[{}] = 1, a = 1})"));
    EXPECT_EQ(arrays16.substr(0, 14 * 3) + "81 90 01", packed("nested(14, {[{}] = 1})"));
    EXPECT_EQ(arrays16 + "c0 " + arrays16 + "c0", packed("nested(16, {}), nested(16, {})"));
}

TEST_F(Cmsgpack, WhatPackWritesUnpackReads)
{
    // Keys no MessagePack value stands for would be written as nil, and an
    // unpack of that map would raise "table index is nil": their pairs are
    // left out, the map's count with them.
    ASSERT_EQ("", run("function withKey(depth, key) local t = {a = 1, [key] = 2} for i = 1, depth do t = {t} end "
                      "return t end return ''"));
    // A left-out pair does not turn the rest into an array: with keys 1, 2 and a coroutine the
    // table is a map of two pairs, 82. withKey(15, {}) puts its table key 16 levels down, where it
    // is dropped, while withKey(14, {}) keeps it.
    const struct
    {
        const char* value;
        const char* packedHex; // empty: not compared
        const char* unpacked;
    } cases[] = {
        {"{[print] = 1}", "80", "{}"},
        {"{[print] = 1, a = 2}", "81 a1 61 02", "{a = 2}"},
        {"{1, 2, [coroutine.create(print)] = 3}", "82 01 01 02 02", "{1, 2}"},
        {"{[io.stdout] = true, [false] = 0}", "81 c2 00", "{[false] = 0}"},
        {"withKey(15, {})", "", "{{{{{{{{{{{{{{{{a = 1}}}}}}}}}}}}}}}}"},
        {"withKey(14, {})", "", "{{{{{{{{{{{{{{{[{}] = 2, a = 1}}}}}}}}}}}}}}}"},
        {"withKey(0, print), withKey(15, print)", "", "{a = 1} {{{{{{{{{{{{{{{{a = 1}}}}}}}}}}}}}}}}"},
    };
    // shape() sorts a table's entries, since pairs() promises no order, and leaves numeric keys
    // unnamed; a key that is neither number nor string is written in brackets by its own shape.
    // shapes() does this for each value unpack returns.
    ASSERT_EQ("", run("function shape(v) if type(v) ~= 'table' then return describe(v) end local keys = {} "
                      "for k, x in pairs(v) do keys[#keys + 1] = (type(k) == 'number' and '' "
                      "or (type(k) == 'string' and k or '[' .. shape(k) .. ']') .. ' = ') .. shape(x) end "
                      "table.sort(keys) return '{' .. table.concat(keys, ', ') .. '}' end "
                      "function shapes(...) local all = {} for i = 1, select('#', ...) do "
                      "all[i] = shape((select(i, ...))) end return table.concat(all, ' ') end return ''"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        if (*c.packedHex) {
            EXPECT_EQ(c.packedHex, packed(c.value));
        }
        EXPECT_EQ(c.unpacked, run(std::string("return shapes(cmsgpack.unpack(cmsgpack.pack(") + c.value + ")))"));
    }
}

TEST_F(Cmsgpack, EachFormDecodesToItsLuaValue)
{
    // Decoders must also take forms that pack would not choose, such as dc 00 02 for two elements.
    // Nil elements keep their place: 93 c0 c0 03 gives only index 3. Lua numbers are doubles here,
    // so the largest cf value, 2^64 - 1, comes back as 2^64.
    const struct
    {
        const char* hex;
        const char* value;
    } cases[] = {
        {"", ""},
        {"00", "0"},
        {"7f", "127"},
        {"ff", "-1"},
        {"e0", "-32"},
        {"cc ff", "255"},
        {"cd ff ff", "65535"},
        {"ce ff ff ff ff", "4294967295"},
        {"cf 00 00 00 01 00 00 00 00", "4294967296"},
        // Unsigned also at 2^63 and above.
        {"cf 80 00 00 00 00 00 00 00", "9.2233720368547758e+18"},
        {"cf ff ff ff ff ff ff ff ff", "1.8446744073709552e+19"},
        {"d0 80", "-128"},
        {"d1 80 00", "-32768"},
        {"d2 80 00 00 00", "-2147483648"},
        {"d3 ff ff ff ff ff ff ff ff", "-1"},
        {"d3 80 00 00 00 00 00 00 00", "-9.2233720368547758e+18"},
        {"ca 3f 00 00 00", "0.5"},
        {"ca 7f 80 00 00", "inf"},
        {"cb 3f b9 99 99 99 99 99 9a", "0.10000000000000001"},
        {"c0 c2 c3", "nil false true"},
        {"a0", "\"\""},
        {"a3 61 00 63", "\"a\\0c\""},
        {"da 00 03 61 62 63", "\"abc\""},
        {"db 00 00 00 03 61 62 63", "\"abc\""},
        {"90", "{}"},
        {"92 01 a1 78", "{[1]=1,[2]=\"x\"}"},
        {"dc 00 02 01 02", "{[1]=1,[2]=2}"},
        {"dd 00 00 00 02 01 02", "{[1]=1,[2]=2}"},
        {"93 c0 c0 03", "{[3]=3}"},
        {"81 a1 61 01", "{[\"a\"]=1}"},
        {"de 00 01 01 02", "{[1]=2}"},
        {"df 00 00 00 01 01 02", "{[1]=2}"},
        {"82 01 0a 01 0b", "{[1]=11}"}, // a later duplicate key wins
        {"81 90 01", "{[{}]=1}"},
        {"91 91 81 c3 90", "{[1]={[1]={[true]={}}}}"},
        {"01 a1 61 91 02", "1 \"a\" {[1]=2}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, decoded(c.hex)) << c.hex;
}

TEST_F(Cmsgpack, ValuesComeBackFromTheirBytes)
{
    // Each entry is an argument list pasted into the chunk three times. A match returns 'same';
    // otherwise the chunk returns what came back, so the failure message shows it.
    const char* values[] = {
        "0, 1, -1, 127, 128, -33, 255, 65536, -2^31, 2^32, 2^53, -2^53, -2^63",
        "0.5, 0.1, 1/3, -1e300, 1/0, -1/0, 3.4028234663852886e38",
        "'', 'a\\0b', string.rep('\\255', 40), string.rep('y', 70000)",
        "nil, true, false",
        "{id = 1001, name = 'player', pos = {x = 1.5, y = -2}, items = {3, 'sword', {7}}, flags = {}}",
        "{[1] = 'a', [2] = 'b', [10] = 'c'}, {[true] = false, [0.5] = {1, 2}}",
        "nested(15, 'deep')",
    };
    for (const char* v : values) {
        const std::string code = std::string("return describe(") + v + ") == describe(cmsgpack.unpack(cmsgpack.pack(" + v + "))) and 'same' or describe(cmsgpack.unpack(cmsgpack.pack(" + v + ")))";
        EXPECT_EQ("same", run(code)) << v;
    }
}

TEST_F(Cmsgpack, UnpackOneAndUnpackLimitReturnTheNextOffsetFirst)
{
    setBytes("two", fromHex("01 02"));
    setBytes("three", fromHex("01 a1 61 03"));
    // The first result is where to go on, or -1 once the input is used up. The values in three
    // take 1, 2 and 1 bytes, so after two of them the next offset is 3. An offset equal to the
    // length is allowed and gives -1 alone. Limit 0 with offset 0 reads everything and returns no
    // offset; limit 0 at offset 1 reads nothing and returns 1.
    const struct
    {
        const char* call;
        const char* results;
    } cases[] = {
        {"cmsgpack.unpack_one(two)", "1 1"},
        {"cmsgpack.unpack_one(two, 1)", "-1 2"},
        {"cmsgpack.unpack_one(two, 2)", "-1"},
        {"cmsgpack.unpack_one(two, 1.9)", "-1 2"},
        {"cmsgpack.unpack_one(two, 0, 'ignored', {})", "1 1"},
        {"cmsgpack.unpack_one('')", "-1"},
        {"cmsgpack.unpack_limit(three, 2)", "3 1 \"a\""},
        {"cmsgpack.unpack_limit(three, 2, 1)", "-1 \"a\" 3"},
        {"cmsgpack.unpack_limit(three, 9)", "-1 1 \"a\" 3"},
        {"cmsgpack.unpack_limit(three, 0, 0)", "1 \"a\" 3"},
        {"cmsgpack.unpack_limit(three, 0, 1)", "1"},
        {"cmsgpack.unpack_limit(three, 1, 4)", "-1"},
        {"cmsgpack.unpack(three, 'ignored')", "1 \"a\" 3"},
        {"cmsgpack.unpack(123)", "49 50 51"}, // the number as a string
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.results, decoded("", c.call)) << c.call;
}

TEST_F(Cmsgpack, MalformedInputRaisesItsErrorAndReturnsNothing)
{
    // 127 headers and the final 90 added below make 128 nested arrays, the deepest input accepted;
    // deep129 has one more.
    std::string deep128, deep129;
    for (int i = 0; i < 127; ++i)
        deep128 += "91";
    deep129 = deep128 + "91";
    // Deep enough that recursion without a limit would risk using up the C stack.
    std::string veryDeep;
    for (int i = 0; i < 200000; ++i)
        veryDeep += "91";

    // Counts and lengths come from the input and may lie: db ff ff ff ff announces 4294967295
    // bytes and is followed by one. In 01 92 01 c1 the first value is good, but the later error
    // discards it.
    const struct
    {
        const char* hex;
        const char* error;
    } cases[] = {
        {"d9 01 61", "Bad data format in input."}, // str 8 is not read
        {"c1", "Bad data format in input."},
        {"c4 01 00", "Bad data format in input."}, // bin 8
        {"c7 01 05 00", "Bad data format in input."}, // ext 8
        {"d4 05 00", "Bad data format in input."}, // fixext 1
        {"01 92 01 c1", "Bad data format in input."}, // nothing is returned partly
        {"cd 01", "Missing bytes in input."},
        {"cc", "Missing bytes in input."},
        {"cf 00 00 00 00 00 00 00", "Missing bytes in input."},
        {"cb 3f b9", "Missing bytes in input."},
        {"a3 61 62", "Missing bytes in input."},
        {"da 00", "Missing bytes in input."},
        {"da 00 04 61 62 63", "Missing bytes in input."},
        {"db ff ff ff ff 61", "Missing bytes in input."}, // a length far beyond the input
        {"92 01", "Missing bytes in input."},
        {"dd ff ff ff ff 01", "Missing bytes in input."}, // a count far beyond the input
        {"dc 00 05 01 02 03 04", "Missing bytes in input."},
        {"81 01", "Missing bytes in input."},
        {"df ff ff ff ff 01 01", "Missing bytes in input."},
        {"de 00 02 01 01 01", "Missing bytes in input."},
        {"01 02 cd 01", "Missing bytes in input."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string("error: ") + c.error, decoded(c.hex)) << c.hex;
        EXPECT_EQ(std::string("error: ") + c.error, decoded(c.hex, "cmsgpack.unpack_limit(input, 5)")) << c.hex;
    }

    // 128 arrays nested are read; one more, or very many, is bad data.
    EXPECT_EQ("true", decoded(deep128 + "90", "type(cmsgpack.unpack(input)) == 'table'"));
    EXPECT_EQ("error: Bad data format in input.", decoded(deep129 + "90"));
    EXPECT_EQ("error: Bad data format in input.", decoded(veryDeep + "90"));
    EXPECT_EQ("error: Bad data format in input.", decoded(veryDeep + "90", "cmsgpack.unpack_one(input)"));

    // Keys Lua cannot index with raise Lua's own error.
    EXPECT_NE(std::string::npos, decoded("81 c0 01").find("table index is nil")) << decoded("81 c0 01");
    // cb followed by 7f f8 and a last byte 01 is a float 64 NaN. Searching for the text leaves
    // room for whatever precedes Lua's own message.
    EXPECT_NE(std::string::npos, decoded("81 cb 7f f8 00 00 00 00 00 00 01").find("table index is NaN"));
}

TEST_F(Cmsgpack, MisusedCallsRaiseTheirErrors)
{
    setBytes("two", fromHex("01 02"));
    // unpack_one reports limit 1, the one it works with. Offsets and limits beyond int stop at its
    // ends before they are checked, so -2^40 is reported as -2147483648 and 2^40 as 2147483647.
    // Offset 3 is refused because the input has 2 bytes; offset 2 would be its end and allowed.
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"cmsgpack.unpack_one(two, -1)", "Invalid request to unpack with offset of -1 and limit of 1."},
        {"cmsgpack.unpack_limit(two, -2, 1)", "Invalid request to unpack with offset of 1 and limit of -2."},
        {"cmsgpack.unpack_limit(two, 1, -2^40)",
         "Invalid request to unpack with offset of -2147483648 and limit of 1."},
        {"cmsgpack.unpack_one(two, 3)", "Start offset 3 greater than input length 2."},
        {"cmsgpack.unpack_limit(two, 1, 2^40)", "Start offset 2147483647 greater than input length 2."},
        {"cmsgpack.unpack()", "bad argument #1 to 'unpack' (string expected, got no value)"},
        {"cmsgpack.unpack_one({})", "bad argument #1 to 'unpack_one' (string expected, got table)"},
        {"cmsgpack.unpack_limit(two)", "bad argument #2 to 'unpack_limit' (number expected, got no value)"},
        {"cmsgpack.pack()", "bad argument #0 to 'pack' (MessagePack pack needs input.)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string("error: ") + c.error, decoded("", c.call)) << c.call;
}

TEST_F(Cmsgpack, ResultsBeyondWhatTheLuaStackHoldsAreRefused)
{
    const std::string zeros(20000, '\0');
    setBytes("zeros", zeros);
    EXPECT_EQ("error: too many return values at once; use unpack_one or unpack_limit instead.",
              run("return cmsgpack.unpack(zeros)"));
    // Reads the same bytes 1000 values at a time, passing the returned offset back in. The
    // twentieth call reaches the end and returns -1 together with its values, so n stops at 20000.
    EXPECT_EQ("20000", run("local n, o = 0, 0 repeat o = cmsgpack.unpack_limit(zeros, 1000, o) n = n + 1000"
                           " until o == -1 return tostring(n)"));
    // An array of them is one value.
    setBytes("array", fromHex("dc 4e 20") + zeros);
    // dc 4e 20 announces 4e20 hex, or 20000, elements; they end up in one table instead of each
    // being a result.
    EXPECT_EQ("20000", run("return tostring(#cmsgpack.unpack(array))"));

    // Pack with as many arguments as Lua can pass refuses up front instead of
    // running out of stack in the middle of a table.
    EXPECT_EQ("8000", run("local t = {} for i = 1, 8000 do t[i] = {i} end"
                          " return tostring(select('#', cmsgpack.unpack(cmsgpack.pack(unpack(t, 1, 7000))))"
                          " + 1000)"));
    // 7000 tables went through above. 7990 arguments reach pack but leave it too little stack to
    // work with, so the call fails and run() returns the error text.
    const std::string many = run("local t = {} for i = 1, 7990 do t[i] = {} end return cmsgpack.pack(unpack(t))");
    EXPECT_NE(std::string::npos, many.find("too many arguments to pack")) << many;
}

TEST_F(Cmsgpack, ModuleTableHasItsFunctionsAndNames)
{
    EXPECT_EQ("function function function function cmsgpack|lua-cmsgpack 0.4.0|MessagePack C implementation for Lua "
              "string",
              run("return type(cmsgpack.pack) .. ' ' .. type(cmsgpack.unpack) .. ' ' .. type(cmsgpack.unpack_one) .. ' '"
                  " .. type(cmsgpack.unpack_limit) .. ' ' .. cmsgpack._NAME .. '|' .. cmsgpack._VERSION .. '|'"
                  " .. cmsgpack._DESCRIPTION .. ' ' .. type(cmsgpack._COPYRIGHT)"));
}

// No state is shared: states on their own threads pack and unpack at once.
TEST(CmsgpackThreads, StatesOnSeveralThreadsWorkAtOnce)
{
    const int threadCount = 4;
    // One slot per thread, sized before any thread starts: each thread writes only its own
    // element, so no lock is needed, and the elements are read only after the joins.
    std::vector<std::string> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([t, &results] {
            lua_State* L = luaL_newstate();
            luaL_openlibs(L);
            luaopen_cmsgpack(L);
            lua_setglobal(L, "cmsgpack");
            // Each round packs a table, unpacks it and adds up id, t, the length of s and the 0.5
            // in a, so a damaged round trip changes the sum.
            const std::string chunk = "local sum = 0 for i = 1, 2000 do local m = cmsgpack.unpack(cmsgpack.pack("
                                      "{id = i, t = "
                + std::to_string(t) + ", s = string.rep('x', i % 70), a = {i, 0.5}}))"
                                      " sum = sum + m.id + m.t + #m.s + m.a[2] end return tostring(sum)";
            // A failed chunk leaves the slot empty, and the comparison below then fails. The
            // result is copied into the std::string before lua_close frees the state that owns it.
            if (luaL_dostring(L, chunk.c_str()) == 0)
                results[size_t(t)] = lua_tostring(L, -1);
            lua_close(L);
        });
    for (std::thread& thread : threads)
        thread.join();
    // sum of i, 2000 t, the string lengths and 2000 halves.
    long strings = 0;
    // 2000 is 28 full runs of 0 to 69, 2415 each, plus 1 to 40: 67620 + 820 = 68440. For t = 0 the
    // expected sum is 2001000 + 0 + 68440 + 1000 = 2070440.
    for (int i = 1; i <= 2000; ++i)
        strings += i % 70;
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(std::to_string(2001000L + 2000L * t + strings + 1000), results[size_t(t)]) << t;
}

// Start-up makes "cmsgpack" a global of the main state, not a loaded module.
TEST(CmsgpackStartUp, MainStateHasTheGlobal)
{
    LuaTestHarness lua;
    lua_module_register_kiv(lua.state(), nullptr);
    // pack(1) is the single byte 01, so the last word shows that the registered table works;
    // package.loaded has no entry, hence nil.
    EXPECT_EQ("table nil 01", lua.eval("type(cmsgpack) .. ' ' .. tostring(package.loaded.cmsgpack) .. ' ' .."
                                       " string.format('%02x', cmsgpack.pack(1):byte())"));
}

} // namespace
} // namespace test
} // namespace kite
