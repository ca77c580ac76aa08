// The shared string containers of module "dAre" from Lua: the calls and
// error texts scripts see, zero bytes, containers that outlive the state
// that made them while another state holds them, and two states on their own
// threads sharing containers by name.

#include "app/dare/LuaStringArray.h"
#include "app/dare/LuaStringDict.h"
#include "app/dare/MapArray.h"
#include "app/dare/MapDict.h"
#include "app/dare/MapStringBuffer.h"
#include "app/dare/StringBuffer.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/lua/SharedBox.h"
#include "tests/scripting/lua/LuaBindingCases.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"

#include <string>
#include <thread>
#include <typeinfo>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace kite {
namespace test {

namespace {

// Clears the whole stack at the end, the globals table and whatever the registrations left, so the
// caller must have nothing of its own on it.
void registerDare(lua_State* L)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    register_all_kite_luastringarray(L);
    register_all_kite_luastringdict(L);
    register_all_kite_maparray(L);
    register_all_kite_mapdict(L);
    register_all_kite_mapstringbuffer(L);
    register_all_kite_stringbuffer(L);
    lua_settop(L, 0);
}

// A bare Lua state with module "dAre", as a worker thread has one.
lua_State* openDareState()
{
    // The caller owns the state and has to lua_close it, which also lets go of the containers its
    // boxes hold.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    registerDare(L);
    return L;
}

// Runs a chunk in a bare state: "" or the error text.
std::string runIn(lua_State* L, const std::string& code)
{
    // The chunk is read up to its first zero byte, so zero bytes have to be written as Lua
    // escapes. An error value without text, such as a table, becomes "?", since a null pointer
    // cannot be assigned to a string. The text is copied before the stack is cleared.
    std::string error;
    if (luaL_dostring(L, code.c_str()) != 0)
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_settop(L, 0);
    return error;
}

// Each test gets a new Lua state, but the directories and the shared dictionary belong to the
// process and would carry their entries into the next test. SetUp fills the state; TearDown drops
// the instances.
class DareContainerBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        registerDare(lua.state());
        defineLuaProbe(lua);
    }

    // Runs while the fixture's state is still open. Its boxes may still hold containers or old
    // directories; those go when the state closes, after the instances were dropped.
    void TearDown() override
    {
        // Leave the process-wide instances empty for the next test.
        MapArray::destroy();
        MapDict::destroy();
        MapStringBuffer::destroy();
        LuaStringDict::destroy();
    }

    LuaTestHarness lua;
};

} // namespace

TEST_F(DareContainerBindings, ArrayCallsAndErrors)
{
    // The cases share one state and one array, a, so their order matters. The first three calls
    // leave a, b, a; remove(2) takes the last one, as indexes count from zero, and removing the
    // unknown 'zz' changes nothing. An index outside the array, 3, -1 or 2^40, gives an empty
    // string and no error. getAllAndClear empties the array and answers nil, not an empty table,
    // when there was nothing in it. Error texts are compared in full, down to the space and
    // newline at their end.
    expectLuaCases(lua, {
                            {"a = dAre.LuaStringArray:new() return {a:push('a') == a, a:push('b') == a, a:insert('a') == a, a:length()}", "{true,true,true,3}"},
                            {"return {a:getValue(0), a:getValue(2), a:getValue(3), a:getValue(-1)}", "{a,a,,}"},
                            {"return {a:remove(2) == a, a:length(), a:removeByValue('zz'):length(), a:getValue(1)}", "{true,2,2,b}"},
                            {"return a:getAllAndClear()", "{a,b}"},
                            {"return {a:length(), a:getAllAndClear() == nil, a:pop() == a, a:length()}", "{0,true,true,0}"},
                            {"a:push('x'):push('y'):pop() return {a:length(), a:removeAll():length()}", "{1,0}"},
                            // Zero bytes: the table keeps them, getValue ends at the first one.
                            {"a:push('p\\0q') local t = a:getAllAndClear() a:push('p\\0q') return {#t[1], a:getValue(0)}", "{3,p}"},
                            {"return a:getValue(2^40)", ""},
                            {"return a:insert()", "error: LuaStringArray:insert has wrong number of arguments: 0, was expecting 1 \n"},
                            {"return a:length(1)", "error: LuaStringArray:length has wrong number of arguments: 1, was expecting 0 \n"},
                            {"return a:getAllAndClear(1)", "error: LuaStringArray:getAllAndClear has wrong number of arguments: 1, was expecting 0 \n"},
                            {"return dAre.LuaStringArray:new(1)", "error: LuaStringArray:LuaStringArray has wrong number of arguments: 1, was expecting 0 \n"},
                            {"return a:push({})", "error: invalid arguments in function 'lua_kite_luastringarray_LuaStringArray_push'"},
                            {"return a:getValue('x')", "error: invalid arguments in function 'lua_kite_luastringarray_LuaStringArray_getValue'"},
                            // Receivers of another class, or none, are refused before anything is touched.
                            {"return a.length(dAre.MapArray:new())", "error: invalid arguments in function 'lua_kite_luastringarray_LuaStringArray_length'"},
                            {"return a.getAllAndClear(nil)", "error: invalid arguments in function 'lua_kite_luastringarray_LuaStringArray_getAllAndClear'"},
                        });
}

TEST_F(DareContainerBindings, DictionaryAndRingCallsAndErrors)
{
    // Inserting an existing key replaces its value and leaves the length at 1. The ring of size 2
    // takes a and b, refuses c until a get has made room, then gives b, c and an empty string.
    // After distroy it has size 0 and refuses everything until create gives it a size again; a
    // negative size counts as 0. Static calls end their count errors with newline and space,
    // methods with space and newline, and both texts are matched exactly.
    expectLuaCases(lua, {
                            {"d = dAre.LuaStringDict:new() d:insert('k', 'one'):insert('k', 'two') return {d:length(), d:getValue('k')}", "{1,one}"},
                            // A missing key answers nil; keys and values end at their first zero byte.
                            {"return d:getValue('absent')", "nil"},
                            {"d:insert('z\\0x', 'v\\0w') return {d:getValue('z'), d:length()}", "{v,2}"},
                            {"return {d:remove('k') == d, d:foreach() == d, d:removeAll():length()}", "{true,true,0}"},
                            {"return dAre.LuaStringDict:getInstance() == dAre.LuaStringDict:getInstance()", "true"},
                            {"return dAre.LuaStringDict:destroy() == dAre.LuaStringDict", "true"},
                            {"return d:insert('k')", "error: LuaStringDict:insert has wrong number of arguments: 1, was expecting 2 \n"},
                            {"return d:getValue({})", "error: invalid arguments in function 'lua_kite_luastringdict_LuaStringDict_getValue'"},
                            {"return dAre.LuaStringDict:getInstance(1)", "error: LuaStringDict:getInstance has wrong number of arguments: 1, was expecting 0\n "},
                            {"return dAre.LuaStringDict:destroy(1)", "error: LuaStringDict:destroy has wrong number of arguments: 1, was expecting 0\n "},

                            {"b = dAre.StringBuffer:new(2) return {b:put('a'), b:put('b'), b:isFull(), b:put('c'), b:get(), b:length()}", "{true,true,true,false,a,1}"},
                            {"return {b:put('c'), b:get(), b:get(), b:get(), b:isEmpty(), b:size()}", "{true,b,c,,true,2}"},
                            {"return {b:distroy() == b, b:size(), b:put('a'), b:create(1) == b, b:put('a'), b:get()}", "{true,0,false,true,true,a}"},
                            {"b:put('m\\0n') return b:get()", "m"},
                            {"return dAre.StringBuffer:new()", "error: StringBuffer:StringBuffer has wrong number of arguments: 0, was expecting 1 \n"},
                            {"return dAre.StringBuffer:new('x')", "error: invalid arguments in function 'lua_kite_stringbuffer_StringBuffer_constructor'"},
                            {"return {b:create(-1):size(), b:put('a')}", "{0,false}"},
                            {"return b:create('x')", "error: invalid arguments in function 'lua_kite_stringbuffer_StringBuffer_create'"},
                            {"return b:put()", "error: StringBuffer:put has wrong number of arguments: 0, was expecting 1 \n"},
                        });
}

TEST_F(DareContainerBindings, DirectoryCallsAndErrors)
{
    // Unlike the dictionary, a directory keeps the first entry under a name: the second insert of
    // 'n' leaves a in place, and add('q', 8) leaves the ring of size 4. Inserting nil adds
    // nothing. destroy only makes the process forget its instance: m still has its one entry,
    // while the next getInstance starts empty. A ring fetched by name is the inserted one itself,
    // so what is put through the directory can be read from b.
    expectLuaCases(lua, {
                            {"m = dAre.MapArray:getInstance() a = dAre.LuaStringArray:new() "
                             "return {m == dAre.MapArray:getInstance(), m ~= dAre.MapArray:new(), m:insert('n', a) == m, m:length()}",
                             "{true,true,true,1}"},
                            {"return {m:getValue('n') == a, m:getValue('absent'), m:insert('n', dAre.LuaStringArray:new()):getValue('n') == a}", "{true,nil,true}"},
                            {"return {m:remove('absent') == m, m:remove('n'):length(), m:insert('o', nil):length()}", "{true,0,0}"},
                            {"m:insert('x', a) return {dAre.MapArray:destroy() == dAre.MapArray, m:length(), dAre.MapArray:getInstance():length()}", "{true,1,0}"},
                            {"return m:insert('x', dAre.LuaStringDict:new())", "error: invalid arguments in function 'lua_kite_maparray_MapArray_insert'"},
                            {"return m:getValue()", "error: MapArray:getValue has wrong number of arguments: 0, was expecting 1 \n"},
                            {"return dAre.MapArray:getInstance(1)", "error: MapArray:getInstance has wrong number of arguments: 1, was expecting 0\n "},

                            {"md = dAre.MapDict:getInstance() d = dAre.LuaStringDict:new() md:insert('d', d) "
                             "return {md == dAre.MapDict:getInstance(), md:getValue('d') == d, md:getValue('e'), md:removeAll():length()}",
                             "{true,true,nil,0}"},
                            {"dAre.MapDict:destroy() return {dAre.MapDict:getInstance() ~= md, dAre.MapDict:getInstance():length()}", "{true,0}"},
                            {"return md:insert('d', a)", "error: invalid arguments in function 'lua_kite_mapdict_MapDict_insert'"},
                            {"return dAre.MapDict:destroy(1)", "error: MapDict:destroy has wrong number of arguments: 1, was expecting 0\n "},

                            {"ms = dAre.MapStringBuffer:getInstance() ms:add('q', 4):add('q', 8) local q = ms:getValue('q') "
                             "return {q:size(), q == ms:getValue('q'), ms:length(), ms:remove('absent'):length()}",
                             "{4,true,1,1}"},
                            {"local b = dAre.StringBuffer:new(1) ms:insert('r', b) ms:getValue('r'):put('via r') return b:get()", "via r"},
                            {"return ms:add('q')", "error: MapStringBuffer:add has wrong number of arguments: 1, was expecting 2 \n"},
                            {"return ms:add('q', 'x')", "error: invalid arguments in function 'lua_kite_mapstringbuffer_MapStringBuffer_add'"},
                        });
}

TEST_F(DareContainerBindings, RegistrationNamesTypesAndBases)
{
    // The bindings find a Lua type in two ways, by the runtime type name and by the plain class
    // name. Both have to lead to the same type for each of the six classes.
    const struct
    {
        const char* rtti;
        const char* type;
    } registered[] = {
        {typeid(LuaStringArray).name(), "LuaStringArray"},
        {typeid(LuaStringDict).name(), "LuaStringDict"},
        {typeid(MapArray).name(), "MapArray"},
        {typeid(MapDict).name(), "MapDict"},
        {typeid(StringBuffer).name(), "StringBuffer"},
        {typeid(MapStringBuffer).name(), "MapStringBuffer"},
    };
    for (const auto& r : registered) {
        EXPECT_EQ(findLuaTypeForRtti(r.rtti), r.type);
        EXPECT_EQ(findLuaTypeForClass(r.type), r.type);
    }
    // With the Itanium C++ ABI a class at global scope is named by its length and its name:
    // LuaStringArray has 14 letters. Moving a class into a namespace would change this string, and
    // with it the key the type is looked up by.
    EXPECT_STREQ(typeid(LuaStringArray).name(), "14LuaStringArray");
    EXPECT_STREQ(typeid(MapStringBuffer).name(), "15MapStringBuffer");
    // The three with a base name "kt.Object"; the others have none.
    expectLuaCases(lua, {
                            {"local r = debug.getregistry() local out = {} "
                             "for _, n in ipairs({'LuaStringDict', 'MapDict', 'MapStringBuffer', 'LuaStringArray', 'MapArray', 'StringBuffer'}) do "
                             "out[#out + 1] = tostring((r.tolua_super[r[n]] or {})['kt.Object']) end return out",
                             "{true,true,true,nil,nil,nil}"},
                        });
}

TEST_F(DareContainerBindings, EachBoxHoldsItsContainerOnceAndLetsGoWhenCollected)
{
    // Fifty lookups must all give the userdata that a already is. If each lookup made a box of its
    // own, the holds would pile up until the collector ran. The collection is run twice: the first
    // run calls the collectors of dead boxes, and a later one frees their memory.
    ASSERT_EQ(lua.run("a = dAre.LuaStringArray:new() names = dAre.MapArray:getInstance() names:insert('n', a) "
                      "for i = 1, 50 do local same = names:getValue('n') assert(same == a) end "
                      "collectgarbage() collectgarbage()"),
              "");
    // This reference is a hold of the test itself and counts in each number below. It also keeps
    // the array alive once the directory and the script have let go.
    SharedRef<LuaStringArray> array = MapArray::getInstance()->getValue("n");
    ASSERT_TRUE(array);
    // The directory, the one box of this state, and this test.
    EXPECT_EQ(array->sharedCount(), 3);
    // With its last variable gone the box is collected, taking the count from 3 to 2. The
    // directory's own hold does not depend on any script.
    ASSERT_EQ(lua.run("a = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(array->sharedCount(), 2);
    MapArray::getInstance()->remove("n");
    EXPECT_EQ(array->sharedCount(), 1);
    // A box pushed again after the old one went is a new hold of its own.
    lua_State* L = lua.state();
    // The earlier box for this array is gone, so this push has to make a new one and not find a
    // stale entry for the same address.
    kite::lua::pushSharedBox(L, array, "LuaStringArray");
    EXPECT_EQ(array->sharedCount(), 2);
    // Popping only makes the box unreachable; the hold ends when the collector runs on the next
    // line.
    lua_pop(L, 1);
    ASSERT_EQ(lua.run("collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(array->sharedCount(), 1);
    // A script calling a class's collector itself lets go of a box of that
    // class once, and of nothing else.
    kite::lua::pushSharedBox(L, array, "LuaStringArray");
    // Storing the box in a global takes it off the stack but keeps it reachable, so the count of 2
    // cannot drop by a collection.
    lua_setglobal(L, "b");
    EXPECT_EQ(array->sharedCount(), 2);
    // The array's collector is handed a ring, a number, and then b twice. Only the first call with
    // b may take a hold, 2 to 1; a second decrement would free the array while this test still
    // refers to it. Afterwards b is an empty box, and calling a method on it has to raise an
    // error.
    ASSERT_EQ(lua.run("local gc = getmetatable(b).__gc gc(dAre.StringBuffer:new(2)) gc(1) gc(b) gc(b) "
                      "assert(not pcall(b.length, b))"),
              "");
    EXPECT_EQ(array->sharedCount(), 1);
}

TEST_F(DareContainerBindings, AContainerOutlivesTheStateThatMadeItWhileAnotherHoldsIt)
{
    // This state plays the worker that creates everything. Its containers are local to the chunk,
    // so once that has run, the directories are what other states find them through.
    lua_State* maker = openDareState();
    ASSERT_EQ(runIn(maker, "local a = dAre.LuaStringArray:new() a:push('kept') "
                           "dAre.MapArray:getInstance():insert('shared', a) "
                           "local d = dAre.LuaStringDict:new() d:insert('k', 'v') dAre.MapDict:getInstance():insert('d', d) "
                           "dAre.MapStringBuffer:getInstance():add('ring', 2) "
                           "dAre.MapStringBuffer:getInstance():getValue('ring'):put('queued')"),
              "");
    // The second state must take its holds now, before the maker removes the names. It keeps the
    // array, the dictionary and the ring, and also the directory and the shared dictionary
    // themselves.
    ASSERT_EQ(lua.run("a = dAre.MapArray:getInstance():getValue('shared') "
                      "d = dAre.MapDict:getInstance():getValue('d') "
                      "ring = dAre.MapStringBuffer:getInstance():getValue('ring') "
                      "names = dAre.MapArray:getInstance() "
                      "global = dAre.LuaStringDict:getInstance() global:insert('g', 'still here')"),
              "");
    // The maker forgets every name and the directories themselves, then closes.
    ASSERT_EQ(runIn(maker, "dAre.MapArray:getInstance():remove('shared') dAre.MapArray:destroy() "
                           "dAre.MapDict:getInstance():removeAll() dAre.MapDict:destroy() "
                           "dAre.MapStringBuffer:getInstance():remove('ring') dAre.MapStringBuffer:destroy() "
                           "dAre.LuaStringDict:getInstance():removeAll() dAre.LuaStringDict:destroy() "
                           "collectgarbage() collectgarbage()"),
              "");
    // Closing the state runs the collectors of all its remaining boxes. What the other state holds
    // must survive that.
    lua_close(maker);
    // A collection in the surviving state must not drop boxes that its globals still refer to.
    ASSERT_EQ(lua.run("collectgarbage() collectgarbage()"), "");
    // names is the old directory, emptied by remove before it was destroyed, so its length is 0
    // and it differs from the new instance. global was emptied by removeAll through the maker,
    // which shows that both states had the same dictionary. It still works on its own, and what
    // goes into it does not appear in the new instance, whose length stays 0.
    expectLuaCases(lua, {
                            {"return {a:getValue(0), d:getValue('k'), ring:get(), names:length()}", "{kept,v,queued,0}"},
                            {"return {dAre.MapArray:getInstance() ~= names, global:getValue('g'), global:length()}", "{true,nil,0}"},
                            {"global:insert('g', 'still here') return {global:getValue('g'), dAre.LuaStringDict:getInstance():length()}", "{still here,0}"},
                        });
}

// Two states, each on a thread of its own, find the containers by name: the
// producer sends strings with zero bytes through a ring and an array and
// records them in a dictionary; the consumer takes them as they come.
TEST(DareContainerThreads, TwoStatesOnTheirOwnThreadsShareContainersByName)
{
    // Far more than the 8 places of the ring, so the strings cannot all fit at once and the
    // producer depends on the consumer making room.
    const int count = 200;
    // Made before either thread runs, so both find them.
    {
        // This state is closed before the threads start. Its boxes go with it, and from then on
        // the process-wide directories alone keep the three containers alive.
        lua_State* L = openDareState();
        ASSERT_EQ(runIn(L, "dAre.MapStringBuffer:getInstance():add('pipe', 8) "
                           "dAre.MapArray:getInstance():insert('list', dAre.LuaStringArray:new()) "
                           "dAre.MapDict:getInstance():insert('seen', dAre.LuaStringDict:new())"),
                  "");
        lua_close(L);
    }
    // Each thread writes only its own string, and the test reads them after both joins, so they
    // need no lock. The threads report errors this way and leave the checking to the main thread.
    std::string producerError;
    std::string consumerError;
    std::thread producer([&] {
        // A Lua state may not be used by two threads at once, so each thread opens and closes its
        // own. Only the containers are shared.
        lua_State* L = openDareState();
        // In the raw string '\0' reaches Lua as an escape, so the chunk itself contains no zero
        // byte. The number is joined on separately; written as '\012' it would be read as one
        // character. As this is the only thread that puts, a ring found not full still has room
        // when put runs, so the assert holds. The 30 second deadline starts afresh for each item
        // and ends the wait if the consumer has stopped.
        producerError = runIn(L, "local n = " + std::to_string(count) + R"(
            local ring = dAre.MapStringBuffer:getInstance():getValue('pipe')
            local list = dAre.MapArray:getInstance():getValue('list')
            local seen = dAre.MapDict:getInstance():getValue('seen')
            for i = 1, n do
                local deadline = os.time() + 30
                while ring:isFull() do assert(os.time() < deadline, 'the consumer stopped') end
                assert(ring:put('r' .. i))
                list:push('l\0' .. i)
                seen:insert('k' .. i, 'v' .. i)
            end)");
        lua_close(L);
    });
    std::thread consumer([&] {
        lua_State* L = openDareState();
        // The ring and the list are polled independently, since their items may arrive at
        // different times, and each is checked for its own order. This is the only thread that
        // takes from the ring, so one found not empty still has a string for get. getAllAndClear
        // empties the list in the same call that reads it, so a push cannot fall between the two.
        // The producer records in seen last, so all strings can be here before the final entry is;
        // hence the wait for its length. One 30 second deadline covers the whole run.
        consumerError = runIn(L, "local n = " + std::to_string(count) + R"(
            local ring = dAre.MapStringBuffer:getInstance():getValue('pipe')
            local list = dAre.MapArray:getInstance():getValue('list')
            local got, listed = 0, 0
            local deadline = os.time() + 30
            while got < n or listed < n do
                assert(os.time() < deadline, 'the producer stopped')
                if got < n and not ring:isEmpty() then
                    got = got + 1
                    local s = ring:get()
                    assert(s == 'r' .. got, s)
                end
                local t = list:getAllAndClear()
                if t then
                    for _, s in ipairs(t) do
                        listed = listed + 1
                        assert(s == 'l\0' .. listed, s)
                    end
                end
            end
            local seen = dAre.MapDict:getInstance():getValue('seen')
            while seen:length() < n do assert(os.time() < deadline, 'the producer stopped') end
            assert(seen:getValue('k' .. n) == 'v' .. n)
            dAre.MapStringBuffer:getInstance():remove('pipe')
            dAre.MapArray:destroy()
        )");
        // The chunk has already removed the pipe and destroyed the array directory, possibly while
        // the producer's state was still open. The producer's boxes keep what it uses alive until
        // it closes that state.
        lua_close(L);
    });
    // Both joins come before the error strings are read and before the instances below are
    // destroyed, as the threads use both.
    producer.join();
    consumer.join();
    EXPECT_EQ(producerError, "");
    EXPECT_EQ(consumerError, "");
    // This test has no fixture and so no TearDown; it has to leave the process-wide directories
    // empty itself, also when one of the scripts failed early.
    MapArray::destroy();
    MapDict::destroy();
    MapStringBuffer::destroy();
}

} // namespace test
} // namespace kite
