// The serialize module in a bare LuaJIT state: byte-exact streams, round trips
// through the three shapes, chain ownership, and malformed streams.

#include "kite/scripting/lua/modules/lua_serialize.h"

#include "app/lua/lua_module_register.h"
#include "tests/scripting/lua/modules/ModuleTestState.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <gtest/gtest.h>
#include <tolua++.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Upper-case hex, as the stream tables below are written.
std::string hexOf(const std::string& bytes)
{
    std::string hex = kite::test::toHex(bytes);
    for (char& c : hex)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::string bytesOf(const std::string& hex)
{
    return kite::test::fromHex(hex);
}

std::string lengthField(uint32_t n)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += char((n >> (8 * i)) & 0xff);
    return out;
}

// A stream: the length field (the true one unless given) and the values' bytes.
std::string streamOf(const std::string& bodyHex, long long length = -1)
{
    std::string body = bytesOf(bodyHex);
    return lengthField(length < 0 ? uint32_t(body.size() + 4) : uint32_t(length)) + body;
}

class SerializeTest : public ::testing::Test
{
protected:
    SerializeTest()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushcfunction(L, luaopen_serialize);
        lua_call(L, 0, 1);
        lua_setglobal(L, "serialize");
        // A Lua deep comparison (NaN equal to NaN), and a pointer no module made.
        run("function same(a, b)"
            "  if a ~= a and b ~= b then return true end"
            "  if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end"
            "  for k, v in pairs(a) do if not same(v, b[k]) then return false end end"
            "  for k in pairs(b) do if a[k] == nil then return false end end"
            "  return true "
            "end");
        lua_pushlightuserdata(L, foreignBytes);
        lua_setglobal(L, "foreign");
    }

    ~SerializeTest() override { lua_close(L); }

    // Runs a chunk; its first result as tostring gives it, or "error: <message>".
    std::string run(const std::string& code)
    {
        int top = lua_gettop(L);
        std::string out;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=case") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            // Errors raised on behalf of a Lua caller carry its position: "case:1: ".
            std::string message = lua_tostring(L, -1);
            if (message.compare(0, 5, "case:") == 0 && message.find(": ") != std::string::npos)
                message = message.substr(message.find(": ") + 2);
            out = "error: " + message;
        } else {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, -2);
            lua_call(L, 1, 1);
            out = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return out;
    }

    // The raw bytes of a string the chunk returns.
    std::string bytesFrom(const std::string& code)
    {
        int top = lua_gettop(L);
        std::string out = "<error>";
        if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING) {
            size_t n = 0;
            const char* p = lua_tolstring(L, -1, &n);
            out.assign(p, n);
        }
        lua_settop(L, top);
        return out;
    }

    // The values read back from bytes, as a Lua expression over the global `v`
    // (a table of the results, with `n` their count) evaluates, or the error.
    std::string decode(const std::string& bytes, const std::string& expression = "v.n")
    {
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, "input");
        return run("local function pack(...) return {n = select('#', ...), ...} end"
                   " local r = pack(pcall(serialize.deseristring_string, input))"
                   " if not r[1] then return 'error: ' .. r[2] end"
                   " v = {n = r.n - 1} for i = 2, r.n do v[i - 1] = r[i] end return "
                   + expression);
    }

    lua_State* L;
    char foreignBytes[256] = {};
};

// Each argument list and the bytes that follow the length field.
TEST_F(SerializeTest, ValuesAreWrittenInTheirFixedForms)
{
    struct Case
    {
        const char* args;
        const char* body;
    };
    const Case cases[] = {
        {"", ""},
        {"nil", "00"},
        {"false, true", "01 09"},
        {"0, -0.0", "02 02"},
        {"1, 255, 256, 65535", "0A 01 0A FF 12 00 01 12 FF FF"},
        {"65536, 2147483647", "22 00 00 01 00 22 FF FF FF 7F"},
        {"-1, -2147483648", "22 FF FF FF FF 22 00 00 00 80"},
        {"1, -1, 300, 70000, 0.5", "0A 01 22 FF FF FF FF 12 2C 01 22 70 11 01 00 42 00 00 00 00 00 00 E0 3F"},
        {"2^31, 2^40, -2^31 - 1", "42 00 00 00 00 00 00 E0 41 42 00 00 00 00 00 00 70 42 42 00 00 20 00 00 00 E0 C1"},
        {"1/0, -1/0, 2.5", "42 00 00 00 00 00 00 F0 7F 42 00 00 00 00 00 00 F0 FF 42 00 00 00 00 00 00 04 40"},
        {"'', 'ab'", "04 14 61 62"},
        {"{}", "06 00"},
        {"{1, 2, x = 3}", "16 0A 01 0A 02 0C 78 0A 03 00"},
        {"{[2] = 5}", "06 0A 02 0A 05 00"},
        {"{[1.5] = true}", "06 42 00 00 00 00 00 00 F8 3F 09 00"},
        {"{1, {true}}", "16 0A 01 0E 09 00 00"},
        {"(function() local t = {1, 2, 3, 4} t[2] = nil return t end)()", "26 0A 01 00 0A 03 0A 04 00"}, // a hole is nil
        {"setmetatable({}, {__index = function() return 1 end, __len = function() return 9 end})", "06 00"},
    };
    for (const Case& c : cases) {
        std::string bytes = bytesFrom(std::string("return serialize.serialize_string(") + c.args + ")");
        ASSERT_GE(bytes.size(), 4u) << c.args;
        EXPECT_EQ(lengthField(uint32_t(bytes.size())), bytes.substr(0, 4)) << c.args;
        EXPECT_EQ(c.body, hexOf(bytes.substr(4))) << c.args;
    }
}

TEST_F(SerializeTest, LongStringsAndLongArraysTakeTheirWiderForms)
{
    struct Case
    {
        const char* args;
        const char* head; // the first bytes after the length field
        size_t size; // all bytes after it
    };
    const Case cases[] = {
        {"string.rep('a', 31)", "FC 61", 32},
        {"string.rep('a', 32)", "15 20 00 61", 35},
        {"string.rep('a', 65535)", "15 FF FF 61", 65538},
        {"string.rep('a', 65536)", "25 00 00 01 00 61", 65541},
        {"(function() local t = {} for i = 1, 30 do t[i] = 1 end return t end)()", "F6 0A 01", 62},
        {"(function() local t = {} for i = 1, 31 do t[i] = 1 end return t end)()", "FE 0A 1F 0A 01", 66},
        {"(function() local t = {} for i = 1, 300 do t[i] = 0 end return t end)()", "FE 12 2C 01 02", 305},
    };
    for (const Case& c : cases) {
        std::string body = bytesFrom(std::string("return serialize.serialize_string(") + c.args + ")").substr(4);
        EXPECT_EQ(c.size, body.size()) << c.args;
        EXPECT_EQ(c.head, hexOf(body.substr(0, bytesOf(c.head).size()))) << c.args;
    }
}

// Every integer form a reader accepts, the 64-bit one included.
TEST_F(SerializeTest, ReadersAcceptEveryNumberForm)
{
    struct Case
    {
        const char* body;
        const char* value;
    };
    const Case cases[] = {
        {"02", "0"},
        {"0A FF", "255"},
        {"12 34 12", "4660"},
        {"22 FE FF FF FF", "-2"},
        {"32 00 00 00 00 00 01 00 00", "1099511627776"},
        {"32 FF FF FF FF FF FF FF FF", "-1"},
        {"42 00 00 00 00 00 00 E0 3F", "0.5"},
        {"11", "true"}, // any non-zero boolean cookie
        {"01", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, decode(streamOf(c.body), "v[1]")) << c.body;
    // Every value is one result, nil included.
    EXPECT_EQ("3 nil nil 1", decode(streamOf("00 00 0A 01"), "v.n .. ' ' .. tostring(v[1]) .. ' ' .. tostring(v[2]) .. ' ' .. v[3]"));
    // Array sizes in the long form, in any integer width.
    EXPECT_EQ("0 2 x", decode(streamOf("FE 02 00 FE 32 02 00 00 00 00 00 00 00 0A 07 0C 78 00"), "#v[1] .. ' ' .. #v[2] .. ' ' .. v[2][2]"));
}

TEST_F(SerializeTest, NestedValuesComeBackThroughEveryShape)
{
    ASSERT_EQ("nil", run("values = {n = 8, 1, -7.25, 'text', {1, 2, {x = {y = {}}}, [10] = 'ten', [-1] = false},"
                         " string.rep('s', 300), nil, {[true] = 2^40, [0.5] = {}}, 0/0}"));
    const char* const shapes[] = {
        "serialize.unpack(serialize.pack(unpack(values, 1, values.n)))",
        "serialize.deserialize((serialize.serialize(serialize.pack(unpack(values, 1, values.n)))))",
        "serialize.deseristring_string(serialize.serialize_string(unpack(values, 1, values.n)))",
    };
    for (const char* shape : shapes) {
        EXPECT_EQ("true", run(std::string("local r = {n = select('#', ") + shape + "), " + shape + "} return same(r, values)"))
            << shape;
    }
}

// Values that straddle block ends, written at every offset around them,
// and values added to a chain whose last block is full or nearly so.
TEST_F(SerializeTest, ChainsGrowAcrossBlocksAndAppendContinuesWhereTheyEnd)
{
    EXPECT_EQ("true", run("for size = 90, 300 do"
                          "  local first = string.rep('a', size)"
                          "  local c = serialize.pack(first, 2^40, 70000)"
                          "  local c2 = serialize.append(c, {size, 'b'}, 2^40 + 1)"
                          "  if c2 ~= c then error('append made a new chain') end"
                          "  local n = select('#', serialize.unpack(serialize.pack(first)))"
                          "  local a, b, d, e, f = serialize.unpack(c)"
                          "  if n ~= 1 or a ~= first or b ~= 2^40 or d ~= 70000 or e[1] ~= size or e[2] ~= 'b'"
                          "     or f ~= 2^40 + 1 then error('size ' .. size) end "
                          "end return true"));
    EXPECT_EQ("3 nil x", run("local c = serialize.append(nil, 3) c = serialize.append(c) c = serialize.append(c, nil, 'x')"
                             " local a, b, d = serialize.unpack(c) return a .. ' ' .. tostring(b) .. ' ' .. d"));
}

TEST_F(SerializeTest, FlatBuffersMatchTheStringFormAndStayUntilReleased)
{
    EXPECT_EQ("true", run("local c = serialize.pack(1, {2}, string.rep('z', 500))"
                          " local buffer, size = serialize.serialize(c)"
                          " local again = serialize.serialize(c)" // the chain is left as it was
                          " local s = serialize.serialize_string(1, {2}, string.rep('z', 500))"
                          " local a1, t1 = serialize.deserialize(buffer)"
                          " local a2, t2 = serialize.deserialize(buffer)" // the buffer is left in place
                          " serialize.release(buffer) serialize.release(again)"
                          " local ok = pcall(serialize.deserialize, buffer)"
                          " return size == #s and a1 == 1 and t1[1] == 2 and a2 == 1 and t2[1] == 2"
                          "   and select('#', serialize.unpack(c)) == 3 and not ok"));
}

TEST_F(SerializeTest, DumpPrintsThePayloadOfEveryBlock)
{
    struct Case
    {
        const char* chain;
        std::string printed;
    };
    std::string a200;
    for (int i = 0; i < 200; ++i)
        a200 += "61 ";
    const Case cases[] = {
        {"serialize.pack()", "Len = 0\n\n"},
        {"serialize.pack(1, 'ab')", "Len = 5\n0a 01 14 61 62 \n"},
        {"serialize.append(serialize.pack(1), 'ab')", "Len = 5\n0a 01 14 61 62 \n"},
        {"serialize.pack(string.rep('a', 200))", "Len = 203\n15 c8 00 " + a200 + "\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        std::string result = run(std::string("serialize.dump(") + c.chain + ")");
        EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout()) << c.chain;
        EXPECT_EQ("nil", result) << c.chain;
    }
}

// Every misuse and the error it raises.
TEST_F(SerializeTest, MisuseRaisesItsFixedError)
{
    struct Case
    {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"serialize.pack(1, print)", "Unsupport type function to serialize"},
        {"serialize.serialize_string(coroutine.create(print))", "Unsupport type thread to serialize"},
        {"serialize.pack({newproxy()})", "Unsupport type userdata to serialize"},
        // A pointer never travels inside a stream, not even one of this module's.
        {"serialize.pack(serialize.pack())", "Unsupport type userdata to serialize"},
        {"serialize.serialize_string({x = foreign})", "Unsupport type userdata to serialize"},
        {"serialize.unpack()", "Need a block to unpack"},
        {"serialize.unpack(1)", "Need a block to unpack"},
        {"serialize.unpack(foreign)", "Need a block to unpack"},
        {"serialize.unpack((serialize.serialize(serialize.pack())))", "Need a block to unpack"},
        {"local c = serialize.pack() serialize.unpack(c) serialize.unpack(c)", "Need a block to unpack"},
        {"serialize.append(foreign, 1)", "Need a block to append"},
        {"serialize.append({}, 1)", "Need a block to append"},
        {"serialize.serialize()", "dump null pointer"},
        {"serialize.serialize(foreign)", "dump null pointer"},
        {"serialize.dump('x')", "dump null pointer"},
        {"serialize.deserialize()", "deserialize null pointer"},
        {"serialize.deserialize(foreign)", "deserialize null pointer"},
        {"serialize.deserialize(serialize.pack())", "deserialize null pointer"},
        {"serialize.release(foreign)", "Need a block or buffer to release"},
        {"local c = serialize.pack() serialize.release(c) serialize.release(c)", "Need a block or buffer to release"},
        {"serialize.deseristring_string()", "bad argument #1 to 'deseristring_string' (string expected, got no value)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string("error: ") + c.error, run(c.code)) << c.code;
}

// A failed append frees the chain it was given: the chain is refused afterwards.
TEST_F(SerializeTest, FailedWritesReleaseTheirChain)
{
    EXPECT_EQ("false false Need a block to unpack",
              run("local c = serialize.pack(1, string.rep('x', 1000))"
                  " local ok1 = pcall(serialize.append, c, 2, {print})"
                  " local ok2, err = pcall(serialize.unpack, c)"
                  " return tostring(ok1) .. ' ' .. tostring(ok2) .. ' ' .. err"));
}

TEST_F(SerializeTest, WritersRefuseTablesNestedDeeperThanThirtyTwo)
{
    run("function nest(n, inner) local t = inner for i = 1, n do t = {t} end return t end");
    struct Case
    {
        const char* value;
        const char* result;
    };
    const Case cases[] = {
        {"nest(32, 1)", "ok"}, // 32 tables, a value in the innermost
        {"nest(33, nil)", "ok"}, // 33 tables, the innermost empty
        {"nest(33, 1)", "serialize can't pack too depth table"},
        {"nest(200, 1)", "serialize can't pack too depth table"},
    };
    for (const Case& c : cases) {
        for (const char* fn : {"serialize.pack", "serialize.serialize_string"}) {
            EXPECT_EQ(c.result, run(std::string("local ok, err = pcall(") + fn + ", " + c.value + ") return ok and 'ok' or err"))
                << fn << " " << c.value;
        }
    }
    // What packs reads back at the same depth.
    EXPECT_EQ("true", run("local t = nest(32, 1) return same(serialize.unpack(serialize.pack(t)), t)"));
}

// Malformed streams: each fails with the count of bytes left unread and the
// site of the failure, reading nothing past the end.
TEST_F(SerializeTest, MalformedStreamsRaiseInvalidStream)
{
    struct Case
    {
        const char* body;
        int left;
        int site;
    };
    const Case cases[] = {
        {"0A", 0, 468},
        {"12 01", 1, 476},
        {"22 01 02 03", 3, 484},
        {"32 01", 1, 492},
        {"1A", 0, 497},
        {"3A 00", 1, 497},
        {"4A", 0, 497},
        {"42 00 00", 2, 507},
        {"03 00 00 00 00 00 00 00 00", 8, 615}, // no pointer is taken from a stream
        {"07", 0, 615},
        {"FF", 0, 615},
        {"FE", 0, 537},
        {"FE 04", 0, 542},
        {"FE 42 00 00 00 00 00 00 F0 3F", 8, 542},
        {"FE 0A", 0, 468},
        {"FE 0A 05 00 00", 2, 545},
        {"FE 22 FF FF FF 7F", 0, 545},
        {"FE 22 FF FF FF FF 00", 1, 545},
        {"FE 32 00 00 00 00 00 00 00 40 00", 1, 545},
        {"15 01", 1, 591},
        {"0D", 0, 598},
        {"1D 00", 1, 598},
        {"25 01 02", 2, 602},
        {"0C", 0, 560},
        {"15 05 00 41", 1, 560},
        {"25 FF FF FF FF 41", 1, 560},
        {"25 FF FF FF 7F 41", 1, 560},
        {"06", 0, 626},
        {"16 0A 01", 0, 626},
        {"06 0C 78", 0, 626},
        {"06 0C 78 0A 01", 0, 626},
        {"0A 01 02 16 0A 01 0A", 0, 468},
    };
    for (const Case& c : cases) {
        EXPECT_EQ("error: Invalid serialize stream " + std::to_string(c.left) + " (line:" + std::to_string(c.site) + ")",
                  decode(streamOf(c.body)))
            << c.body;
    }
}

// Cut anywhere, a stream fails: as a whole when its length field still
// states the full length, else where the cut value is read (a cut between
// two top-level values leaves a shorter, valid stream).
TEST_F(SerializeTest, TruncatedStreamsFailAtEveryCut)
{
    const std::string table = "{1, 'two', {3, x = 2^40}, y = string.rep('q', 40)}";
    std::string whole = bytesFrom("return serialize.serialize_string(" + table + ", -5, 'end')");
    ASSERT_EQ("3", decode(whole));
    size_t first = bytesFrom("return serialize.serialize_string(" + table + ")").size();
    size_t second = first + 5;
    ASSERT_GT(whole.size(), 60u);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::string stream = whole.substr(0, cut);
        EXPECT_EQ("error: Invalid serialize stream " + std::to_string(cut) + " (line:450)", decode(stream)) << cut;
        if (cut < 4)
            continue;
        stream = lengthField(uint32_t(cut)) + stream.substr(4);
        std::string result = decode(stream);
        if (cut == 4 || cut == first || cut == second)
            EXPECT_EQ(cut == 4 ? "0" : cut == first ? "1"
                                                    : "2",
                      result)
                << cut;
        else
            EXPECT_EQ(0u, result.find("error: Invalid serialize stream ")) << cut << " " << result;
    }
}

// The length field bounds the reads; a string shorter than it states is refused.
TEST_F(SerializeTest, LengthFieldsBoundTheReads)
{
    struct Case
    {
        std::string stream;
        const char* result;
    };
    const Case cases[] = {
        {streamOf("0A 01", 7), "error: Invalid serialize stream 6 (line:450)"}, // states more than there is
        {streamOf("16 0A 01", 100), "error: Invalid serialize stream 7 (line:450)"},
        {streamOf("0A 01 09", 6), "1"}, // bytes after the stated length are not read
        {streamOf("0A 01", 5), "error: Invalid serialize stream 0 (line:468)"}, // states less
        {streamOf("0A 01", 0), "0"}, // below 4: an empty stream
        {streamOf("0A 01", 3), "0"},
        {streamOf("", 4), "0"},
        {std::string("\x05\x00", 2), "error: Invalid serialize stream 2 (line:450)"},
        {std::string(), "error: Invalid serialize stream 0 (line:450)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, decode(c.stream)) << hexOf(c.stream);
}

TEST_F(SerializeTest, ReadersRefuseTablesNestedDeeperThanWritersWrite)
{
    auto nested = [](int outer, const std::string& innermost) {
        std::string body;
        for (int i = 0; i < outer; ++i)
            body += "0E ";
        body += innermost;
        for (int i = 0; i < outer; ++i)
            body += " 00";
        return body;
    };
    EXPECT_EQ("1", decode(streamOf(nested(32, "06 00")))); // 33 tables, the innermost empty
    EXPECT_EQ("1", decode(streamOf(nested(31, "0E 09 00")))); // 32 tables, a value in the innermost
    EXPECT_EQ("error: Invalid serialize stream 34 (line:530)", decode(streamOf(nested(33, "06 00"))));
    EXPECT_EQ("error: Invalid serialize stream 33 (line:530)", decode(streamOf(nested(32, "0E 09 00"))));
    // Deep input fails long before the native stack could.
    EXPECT_EQ(0u, decode(streamOf(nested(100000, "06 00"))).find("error: Invalid serialize stream "));
}

TEST_F(SerializeTest, MapKeysThatCannotBeKeysFailCleanly)
{
    // A NaN key (the writer never makes one) and a table key that is fine.
    EXPECT_EQ("error: table index is NaN", decode(streamOf("06 42 00 00 00 00 00 00 F8 7F 0A 01 00")));
    EXPECT_EQ("7", decode(streamOf("06 06 00 0A 07 00"), "select(2, next(v[1]))"));
}

// More values than a call can return: the chain is still freed (LeakSanitizer
// watches) and refused afterwards.
TEST_F(SerializeTest, UnpackingTooManyValuesFailsAndFreesTheChain)
{
    EXPECT_EQ("serialize stream has too many values|Need a block to unpack",
              run("local c for i = 1, 10000 do c = serialize.append(c, i) end"
                  " local _, e1 = pcall(serialize.unpack, c) local _, e2 = pcall(serialize.unpack, c)"
                  " return e1 .. '|' .. e2"));
    EXPECT_EQ("serialize stream has too many values",
              run("local s = serialize.serialize_string(unpack({}, 1, 7000))"
                  " s = s .. string.rep('\\0', 3000)"
                  " s = string.char(#s % 256, math.floor(#s / 256) % 256, 0, 0) .. s:sub(5)"
                  " return select(2, pcall(serialize.deseristring_string, s))"));
}

// Chains and buffers are the making state's: another state's module refuses
// them, and whatever no script freed goes when the state closes.
TEST_F(SerializeTest, ChainsBelongToTheStateThatMadeThem)
{
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    lua_pushcfunction(other, luaopen_serialize);
    lua_call(other, 0, 1);
    lua_setglobal(other, "serialize");
    ASSERT_EQ(0, luaL_dostring(other, "chain = serialize.pack(1, 2, string.rep('k', 400))"
                                      " buffer = serialize.serialize(chain) serialize.pack({3})"));
    // The pointers cross by hand, as light userdata.
    for (const char* name : {"chain", "buffer"}) {
        lua_getglobal(other, name);
        lua_pushlightuserdata(L, lua_touserdata(other, -1));
        lua_setglobal(L, name == std::string("chain") ? "otherChain" : "otherBuffer");
        lua_pop(other, 1);
    }
    EXPECT_EQ("Need a block to unpack", run("return select(2, pcall(serialize.unpack, otherChain))"));
    EXPECT_EQ("deserialize null pointer", run("return select(2, pcall(serialize.deserialize, otherBuffer))"));
    lua_close(other);
}

// Start-up's registration, in a bare state that the test closes again.
TEST(SerializeStartUp, TheMainStateHasSerializeAsAGlobalAndAsLoaded)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    lua_module_register_kiv(L, nullptr);
    EXPECT_EQ(0, lua_gettop(L));
    ASSERT_EQ(0, luaL_dostring(L, "return tostring(package.loaded.serialize == serialize) .. ' ' .."
                                  " table.concat({serialize.unpack(serialize.pack(1, 2))}, ' ')"));
    EXPECT_STREQ("true 1 2", lua_tostring(L, -1));
    lua_close(L);
}

} // namespace
