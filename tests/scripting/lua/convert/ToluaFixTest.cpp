/*
 * Checks how native values and Lua values are tied together: integer ids for Lua functions, one
 * userdata box per native object, and the maps from class names to Lua type names. The id counter
 * and the maps belong to the process rather than to a Lua state, so threaded tests hammer them
 * from several threads at once. The box tests push a native probe, store the result in a global
 * and read it back through Lua expressions. A probe starts with the reference that new gives it,
 * and the test's release ends its life, which is the moment its box has to go stale.
 */
#include "tests/support/LuaTestHarness.h"

#include "kite/scripting/lua/bridges/LuaBridge.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>
#include <typeinfo>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace kite {
namespace {

// Has no Lua type registered for it here, so the type name passed to the push decides what the box
// becomes.
class BoxProbe : public Ref
{
};

// Sits one level below BoxProbe, so a type registered for it can be told apart from the type name
// given by the caller.
class ToluaFixSpriteProbe : public BoxProbe
{
};

// Evaluates an expression by compiling it as "return <expression>" and registers the value it
// yields. The pop leaves the stack as it was; the id stays usable because the registration does
// not depend on the stack slot.
int refExpression(lua_State* L, const char* expression)
{
    std::string code = std::string("return ") + expression;
    luaL_loadstring(L, code.c_str());
    lua_pcall(L, 0, 1, 0);
    int id = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return id;
}

TEST(HandlerIds, TheFirstIdOfAProcessIsOne)
{
    // The death-test child starts a fresh process, so the counter is new there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, where a failed EXPECT would not reach the parent. The
    // exit code carries the verdict instead: 0 only if the two ids are exactly 1 and 2.
    EXPECT_EXIT(
        {
            lua_State* L = luaL_newstate();
            toluafix_open(L);
            int first = refExpression(L, "function() end");
            int second = refExpression(L, "function() end");
            lua_close(L);
            exit(first == 1 && second == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HandlerIds, OnlyFunctionsGetIdsAndEachRegistrationIsNew)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    ASSERT_EQ(luaL_dostring(L, "f = function() return 'f' end"), 0);
    lua_getglobal(L, "f");
    int a = toluafix_ref_function(L, -1, 0);
    // Registering the same function again has to give a new, larger id, so callers can drop one
    // registration without touching the other.
    int b = toluafix_ref_function(L, -1, 0);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_EQ(lua_gettop(L), 1);

    // A value that is not a function gives 0, which is therefore never a valid id. The value
    // itself stays on the stack and is popped here.
    for (const char* notAFunction : {"{}", "1", "'text'", "nil"}) {
        std::string code = std::string("return ") + notAFunction;
        luaL_dostring(L, code.c_str());
        EXPECT_EQ(toluafix_ref_function(L, -1, 0), 0) << notAFunction;
        lua_pop(L, 1);
    }

    toluafix_get_function_by_refid(L, a);
    // Index 1 still holds the original f, so raw equality proves the id leads to the very same
    // function and not to a copy.
    EXPECT_TRUE(lua_rawequal(L, -1, 1));
    lua_pop(L, 1);
    toluafix_remove_function_by_refid(L, a);
    // Removing an id that was never given out has to be harmless; b must still resolve afterwards,
    // although it names the same function as the removed a.
    toluafix_remove_function_by_refid(L, 123456789);
    toluafix_get_function_by_refid(L, a);
    EXPECT_TRUE(lua_isnil(L, -1));
    toluafix_get_function_by_refid(L, b);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_settop(L, 0);

    // The stack is empty at this point, so index 1 holds no value at all, and that too has to be
    // reported as not a function.
    tolua_Error err = {};
    EXPECT_EQ(toluafix_isfunction(L, 1, "LUA_FUNCTION", 0, &err), 0);
    EXPECT_STREQ(err.type, "[not function]");
    EXPECT_EQ(err.index, 1);
    lua_close(L);
}

TEST(HandlerIds, AreUniqueAcrossStatesOnManyThreads)
{
    const int kThreads = 4, kPerThread = 500;
    // The outer vector gets its full size before a thread starts and each thread appends only to
    // its own ids[t], so the lists need no lock.
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            lua_State* L = luaL_newstate();
            toluafix_open(L);
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(refExpression(L, "function() end"));
            lua_close(L);
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<int> all;
    for (const auto& list : ids)
        all.insert(list.begin(), list.end());
    // 4 threads with 500 ids each must give 2000 distinct values. Zero is checked apart, since a
    // single failed registration would still leave 2000 distinct entries.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(all.count(0), 0u);
}

class ObjectBoxTest : public ::testing::Test
{
protected:
    // Takes the top value off the stack into the global "box" and names its type. Later
    // expressions in the same test can go on using "box".
    std::string typeOnTop()
    {
        lua_setglobal(lua.state(), "box");
        return lua.eval("tolua.type(box)");
    }

    test::LuaTestHarness lua;
};

TEST_F(ObjectBoxTest, APushedObjectMovesToTheMoreSpecificTypeNeverBack)
{
    auto* probe = new BoxProbe();
    LuaStack* stack = lua.stack();
    stack->pushObject(probe, "kt.Node");
    lua_setglobal(lua.state(), "first");
    // The same object under a more specific type keeps its userdata and only changes type, so a
    // reference taken earlier, here "first", sees the new type too.
    stack->pushObject(probe, "kt.Sprite");
    EXPECT_EQ(typeOnTop(), "kt.Sprite");
    EXPECT_EQ(lua.eval("rawequal(first, box)"), "true");
    stack->pushObject(probe, "kt.Node");
    EXPECT_EQ(typeOnTop(), "kt.Sprite");
    // Pushing under a base type must not lose what is already known: kt.Sprite stays even when the
    // caller says kt.Ref.
    stack->pushObject(probe, "kt.Ref");
    EXPECT_EQ(typeOnTop(), "kt.Sprite");
    EXPECT_EQ(lua.eval("rawequal(first, box)"), "true");
    // Once boxed, the object carries its own object id as its Lua reference; 0 means it has no
    // box, as the tests below rely on.
    EXPECT_EQ(probe->_luaRefId, static_cast<int>(probe->_objectId));
    probe->release();
}

TEST_F(ObjectBoxTest, ObjectsArePushedUnderTheirMostDerivedRegisteredType)
{
    // The map is keyed by the RTTI name, which lets the push find kt.Sprite from the object itself
    // although the caller only asks for kt.Ref.
    registerLuaType(typeid(ToluaFixSpriteProbe).name(), "ToluaFixSpriteProbe", "kt.Sprite");
    auto* sprite = new ToluaFixSpriteProbe();
    lua.stack()->pushObject(sprite, "kt.Ref");
    EXPECT_EQ(typeOnTop(), "kt.Sprite");
    EXPECT_EQ(findLuaTypeForClass("ToluaFixSpriteProbe"), "kt.Sprite");
    sprite->release();
}

TEST_F(ObjectBoxTest, AnUnregisteredTypePushesNilAndKeepsTheStackBalanced)
{
    auto* probe = new BoxProbe();
    lua_State* L = lua.state();
    lua.stack()->pushObject(probe, "kt.NoSuchClass");
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isnil(L, 1));
    // A failed push must not mark the object as boxed, or later code would look for a box that was
    // never made.
    EXPECT_EQ(probe->_luaRefId, 0);
    tolua_pushusertype_and_addtoroot(L, probe, "kt.NoSuchClass");
    EXPECT_EQ(lua_gettop(L), 2);
    // A missing id pointer is reported as -1, yet one value is still pushed, so callers can count
    // on one slot per push whatever the outcome.
    EXPECT_EQ(toluafix_pushusertype_ktobject(L, nullptr, probe, "kt.Ref"), -1);
    EXPECT_EQ(lua_gettop(L), 3);
    lua.stack()->pushObject(nullptr, "kt.Ref");
    EXPECT_EQ(lua_gettop(L), 4);
    int plain = 0;
    const char* const unknownTypes[] = {"kt.NoSuchClass", "", nullptr};
    for (const char* type : unknownTypes) {
        toluafix_pushusertype(L, &plain, type);
        EXPECT_TRUE(lua_isnil(L, -1));
    }
    // Four values were there before the loop and each of the three unknown types adds one nil,
    // which makes seven.
    EXPECT_EQ(lua_gettop(L), 7);
    EXPECT_TRUE(lua.logContains("kt.NoSuchClass"));
    lua_settop(L, 0);
    probe->release();
}

TEST_F(ObjectBoxTest, TheCastAnswersNilForAnyTypeOrObjectItCannotUse)
{
    ASSERT_EQ(lua.run("node = kt.Node:create() sprite = kt.Sprite:create()"), "");
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"tolua.cast(sprite, 'SomeUnknownName')", "nil"},
        {"select('#', tolua.cast(sprite, 'SomeUnknownName'))", "1"},
        {"tolua.cast(sprite, 'kt.NoSuchClass')", "nil"},
        {"tolua.cast(sprite, 5)", "nil"},
        {"tolua.cast(sprite, '')", "nil"},
        {"tolua.cast(sprite)", "nil"},
        {"tolua.cast(nil, 'kt.Node')", "nil"},
        {"tolua.cast(io.stdout, 'kt.Node')", "nil"},
        {"tolua.cast({}, 'kt.Node')", "nil"},
        {"tolua.cast(42, 'kt.Node')", "nil"},
        // Known names: full, short (the class map) and with the old prefix.
        {"rawequal(tolua.cast(node, 'kt.Node'), node)", "true"},
        {"tolua.type(tolua.cast(node, 'Node'))", "kt.Node"},
        {"tolua.type(tolua.cast(node, 'KTNode'))", "kt.Node"},
        {"tolua.cast(sprite, 'kt.Node'):getTag()", "-1"},
    };
    // The select('#') case matters because a function returning nothing would also read as nil;
    // the cast has to return exactly one value.
    for (const auto& c : cases)
        EXPECT_EQ(lua.eval(c.expression), c.expected) << c.expression;
}

TEST_F(ObjectBoxTest, TheValueRootKeepsTheBoxOfALiveObject)
{
    auto* probe = new BoxProbe();
    lua.stack()->pushObject(probe, "kt.Node");
    lua_setglobal(lua.state(), "box");
    // The script's own reference is dropped and two full collections run, so only the value root
    // can still hold the box. Getting the same address on the next push shows it survived.
    ASSERT_EQ(lua.run("address = tostring(box) box = nil collectgarbage('collect') collectgarbage('collect')"), "");
    lua.stack()->pushObject(probe, "kt.Node");
    lua_setglobal(lua.state(), "box");
    EXPECT_EQ(lua.eval("tostring(box) == address"), "true");
    probe->release();
}

TEST_F(ObjectBoxTest, TheBoxGoesStaleWhenTheObjectDies)
{
    auto* probe = new BoxProbe();
    // The id is read now because the object is gone after the release further down.
    int refid = static_cast<int>(probe->_objectId);
    lua.stack()->pushObject(probe, "kt.Sprite");
    lua_setglobal(lua.state(), "box");
    EXPECT_EQ(lua.eval("boxIsNull(box)"), "false");
    probe->release();
    EXPECT_EQ(lua.eval("boxIsNull(box)"), "true");
    // The stale box keeps its type and loses only its pointer, so scripts can still ask what it
    // was.
    EXPECT_EQ(lua.eval("tolua.type(box)"), "kt.Sprite");
    // The object's death has already removed its entry, hence -2 for a second removal; the id 0 is
    // refused with -1. Neither call may leave anything on the stack.
    EXPECT_EQ(toluafix_remove_ktobject_by_refid(lua.state(), refid), -2);
    EXPECT_EQ(toluafix_remove_ktobject_by_refid(lua.state(), 0), -1);
    EXPECT_EQ(lua_gettop(lua.state()), 0);
    // A new object at the same address is a new box, not the stale one.
    auto* next = new BoxProbe();
    lua.stack()->pushObject(next, "kt.Node");
    lua_setglobal(lua.state(), "fresh");
    EXPECT_EQ(lua.eval("boxIsNull(fresh)"), "false");
    EXPECT_EQ(lua.eval("rawequal(fresh, box)"), "false");
    next->release();
}

TEST(ObjectBoxAcrossEngines, AnObjectOutlivingTheMainStateGetsAFreshBoxThatGoesStale)
{
    auto* probe = new BoxProbe();
    {
        test::LuaTestHarness first;
        first.stack()->pushObject(probe, "kt.Node");
        lua_settop(first.state(), 0);
    }
    // Closing the first state resets the object's mark. Otherwise the next engine would take it as
    // boxed and search for a box that went away with the old state.
    EXPECT_EQ(probe->_luaRefId, 0);
    test::LuaTestHarness second;
    second.stack()->pushObject(probe, "kt.Node");
    lua_setglobal(second.state(), "box");
    probe->release();
    EXPECT_EQ(second.eval("boxIsNull(box)"), "true");
}

TEST_F(ObjectBoxTest, BridgeFunctionIdsCountRetains)
{
    lua_State* L = lua.state();
    ASSERT_EQ(lua.run("f = function() end g = function() end"), "");
    lua_getglobal(L, "f");
    int count = 0;
    int id = LuaBridge::retainLuaFunction(L, -1, &count);
    EXPECT_EQ(count, 1);
    // Retaining the same function again returns its existing id and raises the count to 2, unlike
    // toluafix_ref_function, which gives a new id each time.
    EXPECT_EQ(LuaBridge::retainLuaFunction(L, 1, &count), id);
    EXPECT_EQ(count, 2);
    lua_getglobal(L, "g");
    EXPECT_NE(LuaBridge::retainLuaFunction(L, -1, nullptr), id);
    lua_pushnumber(L, 1);
    EXPECT_EQ(LuaBridge::retainLuaFunction(L, -1, &count), 0);
    // Only f, g and the number remain, so the retain calls themselves left the stack untouched.
    EXPECT_EQ(lua_gettop(L), 3);
    lua_settop(L, 0);
}

TEST(LuaTypeMaps, RegistrationsAndLookupsFromManyThreadsAreSerialised)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                // The thread number keeps the names of different threads apart, and i % 300 makes
                // each thread register its names again several times, so overwriting is covered as
                // well as inserting.
                std::string name = "Class" + std::to_string(t) + "_" + std::to_string(i % 300);
                registerLuaType("N" + name, name, "kt." + name);
                EXPECT_EQ(findLuaTypeForRtti("N" + name), "kt." + name);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(findLuaTypeForClass("Class3_299"), "kt.Class3_299");
    // Clearing empties the lookup by RTTI name as well, and a name that is not found reads as an
    // empty string.
    clearLuaTypes();
    EXPECT_EQ(findLuaTypeForRtti("NClass3_299"), "");
}

} // namespace
} // namespace kite

namespace kite {
namespace {

// Scripts extend class tables at any depth of the class tree; instances keep
// their own fields, and a class's new methods reach its descendants' objects.
TEST(ClassTables, TakeNewFieldsAndMethodsAtEveryDepth)
{
    test::LuaTestHarness lua;
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"(function() kt.Ref.extra = 1 return kt.Ref.extra end)()", "1"},
        {"(function() kt.Node.EventDispatcher = print return rawget(kt.Node, 'EventDispatcher') == print end)()",
         "true"},
        {"(function() kt.Sprite.depth = 3 return kt.Sprite.depth .. tostring(rawget(kt.Node, 'depth')) end)()",
         "3nil"},
        {"(function() function kt.Node:greet() return 'hi ' .. self:getTag() end "
         "local s = kt.Sprite:create() s:setTag(7) return s:greet() end)()",
         "hi 7"},
        {"(function() local n = kt.Node:create() n.custom = 5 return n.custom .. tostring(kt.Node.custom) end)()",
         "5nil"},
    };
    // The cases share one state, so what one adds to a class table is there for the next. "3nil"
    // shows that a field set on kt.Sprite does not climb to kt.Node, and "5nil" that an instance
    // field does not reach its class.
    for (const auto& c : cases)
        EXPECT_EQ(lua.eval(c.expression), c.expected) << c.expression;
}

} // namespace
} // namespace kite
