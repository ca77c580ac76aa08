// The atomic dictionary in one Lua state: field types and conversions, error
// texts, writes kept private until the barrier, the version, string-space,
// object and slot limits, the debug dumps, and records that outlive their
// handle.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "tests/app/dare/AtomDictStates.h"
#include "tests/support/LuaTestHarness.h"

using kite::test::AtomState;

namespace {

struct Case
{
    const char* name;
    const char* code;
    const char* expected;
};

std::string dumpOf(AtomState& lua, const std::string& code)
{
    testing::internal::CaptureStdout();
    const std::string error = lua.run(code);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("", error);
    return std::regex_replace(out, std::regex("0x[0-9a-f]+"), "ADDR");
}

} // namespace

TEST(AtomDict, FieldsKeepTheirTypesAndNumbersAreSinglePrecision)
{
    // Each case starts from h = {hp = 100, name = "a"} and o = atomdict.new(h).
    const std::vector<Case> cases = {
        {"initial number", "return o.hp", "100"},
        {"initial string", "return o.name", "a"},
        {"number read back as a float", "o.hp = 0.1 return string.format('%.9g', o.hp)", "0.100000001"},
        {"float rounding of a large integer", "o.hp = 16777217 return o.hp", "16777216"},
        {"beyond the float range", "o.hp = 1e40 return o.hp", "inf"},
        {"numeric string into a number field", "o.hp = '12' return o.hp", "12"},
        {"number into a string field", "o.name = 5 return type(o.name) .. o.name", "string5"},
        {"text ends at its first zero byte", "o.name = 'ab\\0cd' return #o.name", "2"},
        {"own write read back before the barrier", "o.hp = 5 o.name = 'xyz' return o.hp .. o.name", "5xyz"},
        {"published write", "o.hp = 7 atomdict.barrier() return o.hp", "7"},
        {"handle is an integer from 0 up", "return math.floor(h) == h and h >= 0 and h < 16384", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtomState lua;
        ASSERT_EQ("", lua.run("h = atomdict.new_handle({hp = 100, name = 'a'}) o = atomdict.new(h)"));
        EXPECT_EQ(std::string("= ") + c.expected, lua.run(c.code));
        lua.run("atomdict.delete_handle(h)");
    }

    AtomState lua;
    EXPECT_EQ("x 3", lua.eval("(function() local h = atomdict.new_handle({s = 'x\\0y', n = '3'})"
                              " local o = atomdict.new(h) local r = o.s .. ' ' .. o.n atomdict.delete_handle(h)"
                              " return r end)()"))
        << "initial texts end at their zero byte; a numeric string stays a string field";
}

TEST(AtomDict, ErrorsCarryTheirTexts)
{
    AtomState lua;
    ASSERT_EQ("", lua.run("h = atomdict.new_handle({hp = 100, name = 'a'}) o = atomdict.new(h)"
                          " gone = atomdict.new_handle({}) atomdict.delete_handle(gone)"));
    const std::vector<Case> cases = {
        {"boolean initial value", "atomdict.new_handle({flag = true})", "Unsupport type for atomdict : boolean"},
        {"table initial value", "atomdict.new_handle({t = {}})", "Unsupport type for atomdict : table"},
        {"field name that is not a string", "atomdict.new_handle({5})", "Unsupport type for atomdict : number"},
        {"one string beyond its 64 bytes", "atomdict.new_handle({s = string.rep('x', 64)})", "Init atomdict error"},
        {"strings beyond their shared space", "atomdict.new_handle({s = string.rep('x', 40), t = string.rep('y', 88)})",
         "Init atomdict error"},
        {"fields not a table", "atomdict.new_handle('x')", "bad argument #1 to 'new_handle' (table expected, got string)"},
        {"type name not a string", "atomdict.new_handle({}, {})", "bad argument #2 to 'new_handle' (string expected, got table)"},
        {"new on an emptied slot", "atomdict.new(gone)", "Atomdict binding a null handle"},
        {"new below the table", "atomdict.new(-1)", "Atomdict binding a null handle"},
        {"new above the table", "atomdict.new(16384)", "Atomdict binding a null handle"},
        {"new of a huge number", "atomdict.new(1e300)", "Atomdict binding a null handle"},
        {"dump above the table", "atomdict.dump_handle(16384)", "atomdict handle 16384 is invalid"},
        {"dump below the table", "atomdict.dump_handle(-3)", "atomdict handle -3 is invalid"},
        {"read of a name that is no field", "local x = o.nope", "Invalid key :nope"},
        {"read of a number key", "local x = o[1]", "Invalid key :1"},
        {"read of a boolean key", "local x = o[true]", "Invalid key :boolean"},
        {"write of a name that is no field", "o.nope = 1", "Invalid key nope"},
        {"table into a number field", "o.hp = {}", "bad argument #3 to '__newindex' (number expected, got table)"},
        {"non-numeric string into a number field", "o.hp = 'many'", "bad argument #3 to '__newindex' (number expected, got string)"},
        {"boolean into a string field", "o.name = false", "bad argument #3 to '__newindex' (string expected, got boolean)"},
        {"dump of something else", "atomdict.dump({})", "bad argument #1 to 'dump' (atomdict expected, got table)"},
        {"metamethod on something else", "getmetatable(o).__index({}, 'hp')", "bad argument #1 to '__index' (atomdict expected, got table)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, lua.error(c.code));
    }
    EXPECT_EQ("atomdict handle " + lua.eval("gone") + " is invalid", lua.error("atomdict.dump_handle(gone)"));
    EXPECT_EQ("", lua.error("atomdict.delete_handle(gone) atomdict.delete_handle(-1) atomdict.delete_handle(1e9)"))
        << "deleting an empty slot or a handle outside the table does nothing";
    EXPECT_EQ("100 a", lua.eval("o.hp .. ' ' .. o.name")) << "failed writes change nothing";
    lua.run("atomdict.delete_handle(h)");
}

TEST(AtomDict, AFailedNewHandleTakesNoSlot)
{
    AtomState lua;
    const std::vector<const char*> failures = {
        "atomdict.new_handle({ok = 1, flag = true})",
        "atomdict.new_handle({s = string.rep('x', 65)})",
        "atomdict.new_handle({[{}] = 1})",
    };
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        ASSERT_EQ("", lua.run("free = atomdict.new_handle({}) atomdict.delete_handle(free)"));
        EXPECT_NE("", lua.error(failure));
        EXPECT_EQ("true", lua.eval("(function() local h = atomdict.new_handle({}) atomdict.delete_handle(h)"
                                   " return h == free end)()"));
    }
}

TEST(AtomDict, WritesStayPrivateUntilTheBarrierAndTheLastPublishedWins)
{
    AtomState lua;
    ASSERT_EQ("", lua.run("h = atomdict.new_handle({hp = 100, name = 'a'})"
                          " a = atomdict.new(h) b = atomdict.new(h)"));
    EXPECT_EQ("5 b 100 a", lua.eval("(function() a.hp = 5 a.name = 'b' return a.hp .. ' ' .. a.name .. ' '"
                                    " .. b.hp .. ' ' .. b.name end)()"));
    EXPECT_EQ("100 a", lua.eval("(function() local c = atomdict.new(h) return c.hp .. ' ' .. c.name end)()"))
        << "an object made after the write, before the barrier, reads the published version";
    ASSERT_EQ("", lua.run("atomdict.barrier()"));
    EXPECT_EQ("5 b", lua.eval("b.hp .. ' ' .. b.name")) << "the next epoch reads what was published";

    // Both write in one epoch: commits run in registration order, so the
    // object registered last publishes last, whatever order the writes came in.
    ASSERT_EQ("", lua.run("atomdict.barrier() local x = a.hp local y = b.hp b.hp = 2 a.hp = 1 atomdict.barrier()"));
    EXPECT_EQ("2 2", lua.eval("a.hp .. ' ' .. b.hp"));
    // Writes are not merged: b's copy was taken before a's string write.
    ASSERT_EQ("", lua.run("atomdict.barrier() local x = a.hp local y = b.hp a.name = 'from a' b.hp = 3 atomdict.barrier()"));
    EXPECT_EQ("3 b", lua.eval("a.hp .. ' ' .. a.name"));
    lua.run("atomdict.delete_handle(h)");
}

TEST(AtomDict, StringWritesNeedRoomForEveryTextOfTheEpoch)
{
    AtomState lua;
    ASSERT_EQ("", lua.run("h = atomdict.new_handle({name = string.rep('x', 31)}) o = atomdict.new(h)"));
    // 64 bytes of string space: the old text and the new one, each with its zero byte.
    EXPECT_EQ("atomdict set name error", lua.error("o.name = string.rep('z', 32)"));
    EXPECT_EQ(std::string(31, 'x'), lua.eval("o.name")) << "a failed write leaves the version as it was";
    EXPECT_EQ("", lua.error("o.name = string.rep('y', 31)"));
    ASSERT_EQ("", lua.run("atomdict.barrier()"));
    EXPECT_EQ(std::string(31, 'y'), lua.eval("o.name"));

    // A second write in one epoch needs room for all three texts.
    ASSERT_EQ("", lua.run("atomdict.barrier() o.name = string.rep('s', 15)"));
    EXPECT_EQ("", lua.error("o.name = string.rep('t', 15)")) << "32 + 16 + 16 bytes fill the space exactly";
    EXPECT_EQ("atomdict set name error", lua.error("o.name = 'u'"));
    EXPECT_EQ(std::string(15, 't'), lua.eval("o.name"));
    ASSERT_EQ("", lua.run("atomdict.barrier()"));
    EXPECT_EQ("", lua.error("o.name = 'u'")) << "publishing drops the texts no field points at";
    ASSERT_EQ("", lua.run("atomdict.barrier()"));
    EXPECT_EQ("u", lua.eval("o.name"));
    lua.run("atomdict.delete_handle(h)");
}

TEST(AtomDict, WritesFailOnceAllVersionsAreHeld)
{
    AtomState lua;
    // The current version and 31 private copies take all 32 versions.
    ASSERT_EQ("", lua.run("h = atomdict.new_handle({hp = 100}) objects = {}"
                          " for i = 1, 32 do objects[i] = atomdict.new(h) end"
                          " for i = 1, 31 do objects[i].hp = i end"));
    EXPECT_EQ("atomdict set hp error", lua.error("objects[32].hp = 32"));
    EXPECT_EQ("100", lua.eval("objects[32].hp"));
    EXPECT_EQ("", lua.error("objects[32].hp = 100")) << "writing the stored value needs no version";
    EXPECT_EQ("", lua.error("objects[31].hp = 0")) << "a private copy takes further writes";
    ASSERT_EQ("", lua.run("atomdict.barrier()"));
    EXPECT_EQ("0", lua.eval("objects[32].hp")) << "the last registered writer published last";
    EXPECT_EQ("", lua.error("objects[32].hp = 32"));
    lua.run("atomdict.delete_handle(h)");
}

TEST(AtomDict, AnEpochHoldsAtMost1024Objects)
{
    AtomState lua;
    ASSERT_EQ("", lua.run("h = atomdict.new_handle({hp = 100}) early = atomdict.new(h) atomdict.barrier()"
                          " objects = {} for i = 1, 1024 do objects[i] = atomdict.new(h) end"));
    EXPECT_EQ("Commit object too many", lua.error("atomdict.new(h)"));
    EXPECT_EQ("Commit object too many", lua.error("local x = early.hp")) << "an object of an earlier epoch registers again";
    EXPECT_EQ("Commit object too many", lua.error("early.hp = 1"));
    EXPECT_EQ("100", lua.eval("objects[1024].hp"));
    ASSERT_EQ("", lua.run("atomdict.barrier()"));
    EXPECT_EQ("100", lua.eval("early.hp"));
    lua.run("objects = nil atomdict.delete_handle(h)");
}

TEST(AtomDict, ObjectsNameTheirTypeAndIterateTheirFields)
{
    AtomState lua;
    // Each case's handles go into made, deleted at the end.
    ASSERT_EQ("", lua.run("made = {} function make(...) made[#made + 1] = atomdict.new_handle(...) return made[#made] end"));
    const std::vector<Case> cases = {
        {"no type name", "return tostring(atomdict.new(make({hp = 1})))", "[ATOMDICT]"},
        {"type name", "return tostring(atomdict.new(make({hp = 1}, 'Hero')))", "[Hero]"},
        {"fields by pairs",
         "local o = atomdict.new(make({hp = 1, mp = 2, name = 'n'})) o.mp = 5 local t = {}"
         " for k, v in getmetatable(o).__pairs(o) do t[#t + 1] = k .. '=' .. v end"
         " table.sort(t) return table.concat(t, ',')",
         "hp=1,mp=5,name=n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string("= ") + c.expected, lua.run(c.code));
    }
    lua.run("for _, h in ipairs(made) do atomdict.delete_handle(h) end");
}

TEST(AtomDict, RecordsOfOneTypeNameShareAKeyIndexOnlyWhenTheirFieldsMatch)
{
    AtomState lua;
    ASSERT_EQ("", lua.run("h1 = atomdict.new_handle({hp = 1, name = 'a'}, 'Hero')"
                          " h2 = atomdict.new_handle({hp = 2, name = 'b'}, 'Hero')"
                          " h3 = atomdict.new_handle({x = 3}, 'Hero')"
                          " a = atomdict.new(h1) b = atomdict.new(h2) c = atomdict.new(h3)"));
    EXPECT_EQ("true", lua.eval("debug.getfenv(a) == debug.getfenv(b)"));
    EXPECT_EQ("true", lua.eval("debug.getfenv(a) == getmetatable(a).type.Hero"));
    EXPECT_EQ("2 b", lua.eval("b.hp .. ' ' .. b.name"));
    // A record with other fields under the same name gets its own index.
    EXPECT_EQ("3", lua.eval("c.x"));
    EXPECT_EQ("Invalid key :hp", lua.error("local v = c.hp"));
    // A key index a script rewrote cannot reach outside the record.
    ASSERT_EQ("", lua.run("debug.setfenv(c, {x = 1, far = 1000, wrong = -1, half = 0.5})"));
    EXPECT_EQ("Invalid key :far", lua.error("local v = c.far"));
    EXPECT_EQ("Invalid key :wrong", lua.error("local v = c.wrong")) << "a string code on a number field";
    EXPECT_EQ("Invalid key half", lua.error("c.half = 1"));
    ASSERT_EQ("", lua.run("debug.setfenv(c, setmetatable({}, {}))"));
    EXPECT_EQ("Invalid key :x", lua.error("local v = c.x"));
    lua.run("atomdict.delete_handle(h1) atomdict.delete_handle(h2) atomdict.delete_handle(h3)");
}

TEST(AtomDict, DumpsPrintTheHeldVersions)
{
    AtomState lua;
    ASSERT_EQ("", lua.run("h = atomdict.new_handle({hp = 100}, 'Hero') o = atomdict.new(h) o.hp = 5"
                          " s = atomdict.new_handle({name = 'abc'}) so = atomdict.new(s)"));
    // The dump's own grab is counted in the current version's hold.
    EXPECT_EQ("ATOM DICT ADDR [Hero]\n"
              " current = 0\n"
              " property_count = 1\n"
              " stringbuffer_cap = 0\n"
              " *[0] ref=2 dirty=0 string_size=0\n"
              "  hp = 100.000000\n"
              " [1] ref=1 dirty=1 string_size=0\n"
              "  hp = 5.000000\n",
              dumpOf(lua, "atomdict.dump_handle(h)"));
    // The object's own version, also when its index is not below the field count.
    EXPECT_EQ("ATOM DICT ADDR [Hero]\n"
              " current = 0\n"
              " [1] ref=1 dirty=1 string_size=0\n"
              "  hp = 5.000000\n",
              dumpOf(lua, "atomdict.dump(o)"));
    EXPECT_EQ("ATOM DICT ADDR [(null)]\n"
              " current = 0\n"
              " [0] ref=2 dirty=0 string_size=4\n"
              "  name = 'abc'\n",
              dumpOf(lua, "atomdict.dump(so)"));
    ASSERT_EQ("", lua.run("atomdict.barrier() so.name = 'de'"));
    EXPECT_EQ("ATOM DICT ADDR [(null)]\n"
              " current = 0\n"
              " property_count = 1\n"
              " stringbuffer_cap = 64\n"
              " *[0] ref=2 dirty=0 string_size=4\n"
              "  name = 'abc'\n"
              " [1] ref=1 dirty=3 string_size=7\n"
              "  name = 'de'\n",
              dumpOf(lua, "atomdict.dump_handle(s)"));
    lua.run("atomdict.delete_handle(h) atomdict.delete_handle(s)");
}

TEST(AtomDict, APublishedVersionIsFreeOnceItsLastReaderLetsGo)
{
    AtomState reader, writer;
    ASSERT_EQ("", reader.run("h = atomdict.new_handle({hp = 0}) r = atomdict.new(h) x = r.hp"));
    const std::string h = reader.eval("h");
    // Version 0 stays held by the reader; each publish frees the version it
    // replaces, so the writer takes turns with versions 1 and 2.
    ASSERT_EQ("", writer.run("o = atomdict.new(" + h + ") for i = 1, 100 do o.hp = i atomdict.barrier() end"));
    const std::string head = "ATOM DICT ADDR [(null)]\n"
                             " current = 2\n"
                             " property_count = 1\n"
                             " stringbuffer_cap = 0\n";
    EXPECT_EQ(head + " [0] ref=1 dirty=0 string_size=0\n"
                     "  hp = 0.000000\n"
                     " *[2] ref=2 dirty=0 string_size=0\n"
                     "  hp = 100.000000\n",
              dumpOf(writer, "atomdict.dump_handle(" + h + ")"));
    EXPECT_EQ("0", reader.eval("r.hp"));
    ASSERT_EQ("", reader.run("atomdict.barrier()"));
    EXPECT_EQ(head + " *[2] ref=2 dirty=0 string_size=0\n"
                     "  hp = 100.000000\n",
              dumpOf(writer, "atomdict.dump_handle(" + h + ")"));
    EXPECT_EQ("100", reader.eval("r.hp"));
    reader.run("atomdict.delete_handle(h)");
}

TEST(AtomDict, ObjectsOutliveTheirDeletedHandle)
{
    AtomState lua;
    ASSERT_EQ("", lua.run("h = atomdict.new_handle({hp = 100, name = 'a'}) o = atomdict.new(h) o.hp = 5"
                          " atomdict.delete_handle(h)"));
    EXPECT_EQ("Atomdict binding a null handle", lua.error("atomdict.new(h)"));
    EXPECT_EQ("atomdict handle " + lua.eval("h") + " is invalid", lua.error("atomdict.dump_handle(h)"));
    // The slot is free for a new record; the old object keeps its own.
    ASSERT_EQ("", lua.run("h2 = atomdict.new_handle({hp = 7})"));
    EXPECT_EQ("true", lua.eval("h2 == h"));
    EXPECT_EQ("7", lua.eval("atomdict.new(h2).hp"));
    EXPECT_EQ("5 a", lua.eval("o.hp .. ' ' .. o.name"));
    ASSERT_EQ("", lua.run("atomdict.barrier() o.name = 'still here' atomdict.barrier()"));
    EXPECT_EQ("5 still here", lua.eval("o.hp .. ' ' .. o.name"));
    ASSERT_EQ("", lua.run("o = nil collectgarbage() collectgarbage() atomdict.delete_handle(h2)"));
}

TEST(AtomDict, ClosingAStateGivesBackTheVersionsItHeld)
{
    AtomState reader;
    ASSERT_EQ("", reader.run("h = atomdict.new_handle({hp = 100}) r = atomdict.new(h)"));
    const std::string handle = reader.eval("h");
    {
        // 31 unpublished copies and the current version: every version held.
        AtomState writer;
        ASSERT_EQ("", writer.run("objects = {} for i = 1, 31 do objects[i] = atomdict.new(" + handle + ") objects[i].hp = i end"));
        EXPECT_EQ("atomdict set hp error", reader.error("r.hp = 1"));
    }
    EXPECT_EQ("", reader.error("r.hp = 1"));
    EXPECT_EQ("", reader.run("atomdict.barrier()"));
    EXPECT_EQ("1", reader.eval("r.hp")) << "the closed state's writes were never published";
    reader.run("atomdict.delete_handle(h)");
}

TEST(AtomDict, TheHandleTableHas16384Slots)
{
    AtomState lua;
    ASSERT_EQ("", lua.run("taken = {} while true do local ok, h = pcall(atomdict.new_handle, {})"
                          " if not ok then failure = h break end taken[#taken + 1] = h end"));
    EXPECT_EQ("Can't find free slot for atomdict", lua.eval("failure"));
    EXPECT_EQ("true", lua.eval("#taken > 0 and #taken <= 16384"));
    EXPECT_EQ("true", lua.eval("(function() local top = 0 for _, h in ipairs(taken) do top = math.max(top, h) end"
                               " return top == 16383 end)()"));
    ASSERT_EQ("", lua.run("for _, h in ipairs(taken) do atomdict.delete_handle(h) end"));
    EXPECT_EQ("true", lua.eval("(function() local h = atomdict.new_handle({}) atomdict.delete_handle(h) return h < 16384 end)()"));
}

TEST(AtomDict, OpeningsOfOneStateShareItsBarrier)
{
    AtomState lua;
    luaL_requiref_(lua.state(), "again", luaopen_atomdict, 1);
    lua_settop(lua.state(), 0);
    ASSERT_EQ("", lua.run("h = again.new_handle({hp = 100}) a = atomdict.new(h) b = again.new(h) a.hp = 5 again.barrier()"));
    EXPECT_EQ("5", lua.eval("b.hp"));
    EXPECT_EQ("true", lua.eval("getmetatable(a) == getmetatable(b)"));
    lua.run("atomdict.delete_handle(h)");
}

TEST(AtomDict, StartUpOpensItAsAGlobal)
{
    kite::test::LuaTestHarness lua;
    lua_module_register_kiv(lua.state(), lua.engine());
    EXPECT_EQ("table true function", lua.eval("type(atomdict) .. ' ' .. tostring(package.loaded.atomdict == atomdict)"
                                              " .. ' ' .. type(atomdict.barrier)"));
    EXPECT_EQ("7", lua.eval("(function() local h = atomdict.new_handle({hp = 7}) local v = atomdict.new(h).hp"
                            " atomdict.delete_handle(h) return v end)()"));
}

TEST(AtomDict, ObjectsAnswerAlikeWhetherTheyReadLuaJITsMemoryOrAskTheApi)
{
    ASSERT_TRUE(kite::lua::stackSlotsReadable()) << "the LuaJIT this project builds with passes the start-up checks";
    ASSERT_TRUE(atomdictDirectReads());
    // Each case gets a fresh h = {hp = 100}, o = atomdict.new(h), whose key
    // index i is o's environment, and s = {name = 'a'} with object so.
    const std::vector<Case> cases = {
        {"write, barrier, read", "o.hp = 5 atomdict.barrier() return o.hp", "5"},
        {"numeric string into a number field", "o.hp = '7' return o.hp", "7"},
        {"string field", "so.name = 'xyz' so.name = 5 atomdict.barrier() return so.name", "5"},
        {"number key", "return select(2, pcall(function() o[1] = 2 end)):match('Invalid key .*')", "Invalid key 1"},
        {"key taken out of the index after use",
         "o.hp = 1 i.hp = nil local ok, e = pcall(function() o.hp = 2 end)"
         " local ok2, e2 = pcall(function() return o.hp end) i.hp = 1 o.hp = 3"
         " return e:match('Invalid key %a+') .. ',' .. e2:match('Invalid key :%a+') .. ',' .. o.hp",
         "Invalid key hp,Invalid key :hp,3"},
        {"code rewritten in place", "o.hp = 1 i.hp = 2 local ok, e = pcall(function() o.hp = 3 end) return e:match('Invalid key %a+')",
         "Invalid key hp"},
        {"index grown past the scanned size",
         "o.hp = 1 for k = 1, 300 do i['k' .. k] = 0 end o.hp = 2"
         " return o.hp .. tostring(pcall(function() o.k5 = 1 end))",
         "2false"},
        {"index replaced", "o.hp = 1 debug.setfenv(o, {other = 1}) return select(2, pcall(function() o.hp = 2 end)):match('Invalid key %a+')",
         "Invalid key hp"},
        {"another userdata given the metatable",
         "local p = newproxy() debug.setmetatable(p, getmetatable(o))"
         " return select(2, pcall(function() p.hp = 1 end)):match('atomdict expected')",
         "atomdict expected"},
        {"record of 100 fields",
         "local t = {} for k = 1, 100 do t['f' .. k] = k end local hb = atomdict.new_handle(t) local b = atomdict.new(hb)"
         " for k = 1, 100 do b['f' .. k] = b['f' .. k] * 2 end atomdict.barrier()"
         " local sum = 0 for k = 1, 100 do sum = sum + b['f' .. k] end atomdict.delete_handle(hb) return sum",
         "10100"},
        {"barrier through pcall and from a coroutine",
         "o.hp = 8 pcall(atomdict.barrier) local a = o.hp o.hp = 9 coroutine.wrap(atomdict.barrier)()"
         " return a .. ' ' .. atomdict.new(h).hp",
         "8 9"},
        {"compiled loop", "for k = 1, 500 do o.hp = k atomdict.barrier() end return o.hp", "500"},
    };
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct reads" : "Lua API");
        ASSERT_EQ(direct, kite::lua::useStackSlotRead(direct));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            AtomState lua;
            ASSERT_EQ("", lua.run("h = atomdict.new_handle({hp = 100}) o = atomdict.new(h) i = debug.getfenv(o)"
                                  " s = atomdict.new_handle({name = 'a'}) so = atomdict.new(s)"));
            EXPECT_EQ(std::string("= ") + c.expected, lua.run(c.code));
            lua.run("atomdict.delete_handle(h) atomdict.delete_handle(s)");
        }
    }
    kite::lua::useStackSlotRead(true);
}
