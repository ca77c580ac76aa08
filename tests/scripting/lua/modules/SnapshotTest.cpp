// The snapshot module on small known object graphs in a bare LuaJIT state.

#include "kite/scripting/lua/modules/lua_snapshot.h"

#include "app/lua/lua_module_register.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <gtest/gtest.h>
#include <tolua++.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Expected lines are built from this %p text and compared character by character with what the
// module records. A null pointer goes through it as well, for the registry's referrer.
std::string addressOf(const void* p)
{
    char text[32];
    snprintf(text, sizeof text, "%p", p);
    return text;
}

// The tests never call this. It only gives them a C function to wrap, once with an upvalue and
// once without.
int upvalueProbe(lua_State*)
{
    return 0;
}

class SnapshotTest : public ::testing::Test
{
protected:
    // The opener is called directly rather than through require, so its single result has to be
    // made a global here before any test script can call snapshot().
    SnapshotTest()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushcfunction(L, luaopen_snapshot);
        lua_call(L, 0, 1);
        lua_setglobal(L, "snapshot");
    }

    ~SnapshotTest() override { lua_close(L); }

    // The ASSERT macros need a void function, and a failure returns from run() only; the test that
    // called it goes on. A name starting with '@' is shown as a file name, one starting with '='
    // as it stands.
    void run(const std::string& code, const char* name = "=test")
    {
        ASSERT_EQ(0, luaL_loadbuffer(L, code.data(), code.size(), name)) << lua_tostring(L, -1);
        ASSERT_EQ(0, lua_pcall(L, 0, 0, 0)) << lua_tostring(L, -1);
    }

    // The address of the value a Lua expression gives.
    const void* pointerOf(const std::string& expression)
    {
        std::string code = "return " + expression;
        luaL_loadstring(L, code.c_str());
        lua_call(L, 0, 1);
        // The pointer holds no reference. Once the value is popped, the address identifies the
        // object only while something else in the state keeps it alive.
        const void* p = lua_topointer(L, -1);
        lua_pop(L, 1);
        return p;
    }

    // Takes a snapshot (into the global `shot`, out of the walk's way).
    void take()
    {
        lua_getglobal(L, "snapshot");
        ASSERT_EQ(0, lua_pcall(L, 0, 1, 0)) << lua_tostring(L, -1);
        ASSERT_TRUE(lua_istable(L, -1));
        // luaL_ref pops the table and stores it under resultRef after the walk has ended, so the
        // result is not part of its own graph. textOf() needs this reference to be set first.
        resultRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    // The text recorded for an object, or "<absent>".
    std::string textOf(const void* p)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, resultRef);
        lua_pushlightuserdata(L, const_cast<void*>(p));
        lua_rawget(L, -2);
        // The type is checked because a missing key gives nil, for which lua_tostring returns
        // null. The text is copied before the pop, since Lua may then free its own string.
        std::string text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "<absent>";
        lua_pop(L, 2);
        return text;
    }

    bool hasLine(const std::string& text, const std::string& line)
    {
        // The newlines on both sides make only whole lines match: a search for "X : a" does not
        // accept "X : ab". The one put in front of the text lets its first line match too.
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

    lua_State* L;
    int resultRef = LUA_NOREF;
};

TEST_F(SnapshotTest, TheRegistryIsTheRootWithTheNullReferrer)
{
    take();
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    const void* registry = lua_topointer(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ("table\n" + addressOf(nullptr) + " : [registry]\n", textOf(registry));
    // The globals are reached through it.
    EXPECT_TRUE(hasLine(textOf(pointerOf("_G")), addressOf(pointerOf("package.loaded")) + " : _G")) << textOf(pointerOf("_G"));
}

TEST_F(SnapshotTest, EveryReferrerOfATableIsListedWithHowItRefers)
{
    // shared is referred to in every way checked below: as a global, a field, a metatable, a key,
    // and twice from one table.
    run("shared = {} holder = {a = shared} keyed = {[2.5] = {}, [{}] = {}}"
        " keyed[shared] = 1 setmetatable(holder, shared)"
        " twice = {x = shared, y = shared} for k in pairs(twice) do lastKey = k end");
    take();
    std::string text = textOf(pointerOf("shared"));
    const std::string g = addressOf(pointerOf("_G"));
    const std::string holder = addressOf(pointerOf("holder"));
    const std::string keyed = addressOf(pointerOf("keyed"));
    const std::string twice = addressOf(pointerOf("twice"));
    EXPECT_EQ(0u, text.find("table\n")) << text;
    EXPECT_TRUE(hasLine(text, g + " : shared")) << text;
    EXPECT_TRUE(hasLine(text, holder + " : a")) << text; // found after the metatable reference
    EXPECT_TRUE(hasLine(text, keyed + " : [key]")) << text;
    // The same referrer twice: one line, with the reference found last.
    lua_getglobal(L, "lastKey");
    // Whether x or y comes last depends on the table's layout, so the script records the order
    // pairs() gives instead of assuming one.
    std::string last = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_TRUE(hasLine(text, twice + " : " + last)) << text;
    // One kind line plus one line each for _G, holder, keyed and twice makes five. A separate line
    // for holder's metatable reference, or a second one for twice, would make six.
    EXPECT_EQ(5, std::count(text.begin(), text.end(), '\n')) << text;

    EXPECT_EQ("table\n" + keyed + " : [2.5]\n", textOf(pointerOf("keyed[2.5]")));
    const void* tableKey = pointerOf("(function() for k in pairs(keyed) do if type(k) == 'table' and k ~= shared then return k end end end)()");
    EXPECT_EQ("table\n" + keyed + " : [key]\n", textOf(tableKey));
    char desc[64];
    // A value stored under a table key is labelled with that key's address, while the key object
    // itself is labelled [key].
    snprintf(desc, sizeof desc, "[table:%p]", tableKey);
    EXPECT_EQ("table\n" + keyed + " : " + desc + "\n", textOf(pointerOf("keyed[(function() for k in pairs(keyed) do "
                                                                        "if type(k) == 'table' and k ~= shared then return k end end end)()]")));
}

TEST_F(SnapshotTest, WeakReferencesAreNotFollowed)
{
    run("weakValues = setmetatable({}, {__mode = 'v'}) weakValues[1] = {}"
        " weakKeys = setmetatable({}, {__mode = 'k'}) weakKeys[{}] = {}");
    // Only the weak tables hold the first two objects, so the addresses are read before the walk;
    // a later collection could clear the entries and leave nothing to look up.
    const void* onlyWeak = pointerOf("weakValues[1]");
    const void* weakKey = pointerOf("next(weakKeys)");
    const void* strongValue = pointerOf("select(2, next(weakKeys))");
    take();
    EXPECT_EQ("<absent>", textOf(onlyWeak));
    EXPECT_EQ("<absent>", textOf(weakKey));
    // Only the weak side is skipped: the value under a weak key is still reached.
    EXPECT_NE("<absent>", textOf(strongValue));
    EXPECT_NE(std::string::npos, textOf(pointerOf("getmetatable(weakValues)")).find(" : [metatable]"));
}

TEST_F(SnapshotTest, FunctionsShowTheirSourceOrCfunction)
{
    run(std::string(11, '\n') + "function f() return 1 end", "@main.lua");
    run("local up = {} function g() return up end");
    lua_newtable(L);
    // The closure takes the new table off the stack as its upvalue and becomes its only holder.
    lua_pushcclosure(L, upvalueProbe, 1);
    lua_setglobal(L, "withUpvalue");
    lua_pushcfunction(L, upvalueProbe);
    lua_setglobal(L, "bare");
    take();
    const std::string g = addressOf(pointerOf("_G"));
    EXPECT_EQ(0u, textOf(pointerOf("f")).find("main.lua:12\n")) << textOf(pointerOf("f"));
    EXPECT_TRUE(hasLine(textOf(pointerOf("f")), g + " : f"));
    EXPECT_TRUE(hasLine(textOf(pointerOf("select(2, debug.getupvalue(g, 1))")),
                        addressOf(pointerOf("g")) + " : up"));
    EXPECT_EQ(0u, textOf(pointerOf("withUpvalue")).find("cfunction\n"));
    EXPECT_TRUE(hasLine(textOf(pointerOf("withUpvalue")), g + " : withUpvalue"));
    // Upvalues of a C function have no names, hence the fixed label, where the Lua function's
    // upvalue above is listed as up.
    EXPECT_TRUE(hasLine(textOf(pointerOf("select(2, debug.getupvalue(withUpvalue, 1))")),
                        addressOf(pointerOf("withUpvalue")) + " : [upvalue]"));
    // Neither function has an entry, although both are globals.
    EXPECT_EQ("<absent>", textOf(pointerOf("bare")));
    EXPECT_EQ("<absent>", textOf(pointerOf("snapshot")));
}

TEST_F(SnapshotTest, ThreadsListTheirStackAndLocals)
{
    run("co = coroutine.create(function()\n"
        "  local secret = {}\n"
        "  coroutine.yield()\n"
        "end)\n"
        "coroutine.resume(co)\n",
        "@co.lua");
    take();
    // Level 0 is the yield (a native function: no line), level 1 the coroutine's body.
    EXPECT_EQ("[C]co.lua:3 \n" + addressOf(pointerOf("_G")) + " : co\n", textOf(pointerOf("co")));
    // Level 1 is the coroutine's body and local 1 its first; getlocal returns name and value, so
    // select(2, ...) keeps the value.
    const void* secret = pointerOf("select(2, debug.getlocal(co, 1, 1))");
    EXPECT_EQ("table\n" + addressOf(pointerOf("co")) + " : secret : co.lua:3\n", textOf(secret));
}

TEST_F(SnapshotTest, TheCallingThreadsLocalsAreReachedThroughTheMainThread)
{
    // The snapshot is taken inside the chunk, while mine is still a live local. take() calls from
    // C, with no Lua chunk on the stack.
    run("local mine = {tag = 1}\n"
        "shot = snapshot()\n"
        "mineAddress = tostring(mine)\n",
        "@walk.lua");
    lua_pushthread(L);
    const void* main = lua_topointer(L, -1);
    lua_pop(L, 1);
    lua_getglobal(L, "shot");
    resultRef = luaL_ref(L, LUA_REGISTRYINDEX);
    std::string thread = textOf(main);
    // The walk's own call is skipped: the stack starts at the chunk.
    EXPECT_EQ(0u, thread.find("walk.lua:2 ")) << thread;
    EXPECT_TRUE(hasLine(thread, addressOf(pointerOf("debug.getregistry()")) + " : mainthread")) << thread;
    // `mine` is the chunk's first local.
    lua_getglobal(L, "shot");
    // No script can name mine once the chunk has returned, so its entry is found by searching
    // every text for the referrer line.
    bool found = false;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        std::string text = lua_tostring(L, -1);
        if (text.find(addressOf(main) + " : mine : walk.lua:2\n") != std::string::npos)
            found = text.find("table\n") == 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    EXPECT_TRUE(found);
}

TEST_F(SnapshotTest, UserdataAndPlainValues)
{
    run("proxy = newproxy(true) getmetatable(proxy).tag = 'meta' plain = {1, 'two', true, 2.5}");
    // A light userdata is a bare address with no object behind it, so no entry is expected for it.
    lua_pushlightuserdata(L, &resultRef);
    lua_setglobal(L, "light");
    take();
    const std::string proxy = addressOf(pointerOf("proxy"));
    EXPECT_EQ(0u, textOf(pointerOf("proxy")).find("userdata\n"));
    EXPECT_TRUE(hasLine(textOf(pointerOf("getmetatable(proxy)")), proxy + " : [metatable]"));
    EXPECT_EQ("<absent>", textOf(&resultRef));
    // Every key is an address, every text starts with a kind or a source.
    lua_rawgeti(L, LUA_REGISTRYINDEX, resultRef);
    int entries = 0;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        ++entries;
        EXPECT_EQ(LUA_TLIGHTUSERDATA, lua_type(L, -2));
        EXPECT_EQ(LUA_TSTRING, lua_type(L, -1));
        // Only the value is popped; lua_next needs the key left on the stack to find the next
        // entry.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    EXPECT_GT(entries, 20);
}

TEST_F(SnapshotTest, OpeningFromACoroutineIsRefused)
{
    lua_pushcfunction(L, luaopen_snapshot);
    lua_setglobal(L, "open");
    // pcall runs inside the coroutine, so the refusal comes back as a message in err. The same
    // function then opens normally from the main thread.
    run("ok, err = coroutine.wrap(function() return pcall(open) end)()"
        " mainOk, fn = pcall(open)");
    lua_getglobal(L, "err");
    EXPECT_STREQ("Must require in main thread", lua_tostring(L, -1));
    lua_getglobal(L, "fn");
    EXPECT_EQ(LUA_TFUNCTION, lua_type(L, -1));
    lua_getfield(L, LUA_REGISTRYINDEX, "mainthread");
    lua_pushthread(L);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // Drops err, fn, the registry's mainthread value and the pushed thread.
    lua_pop(L, 4);
}

// A graph deeper than the stack allows fails with a Lua error, the state's
// stack as it was and the scratch state gone (LeakSanitizer watches).
TEST_F(SnapshotTest, AGraphTooDeepToWalkRaisesAnError)
{
    run("deep = {} local t = deep for i = 1, 20000 do t[1] = {} t = t[1] end");
    // The 7 marks the stack below the call: after the error is popped, it must be the only value
    // left.
    lua_pushinteger(L, 7);
    lua_getglobal(L, "snapshot");
    ASSERT_NE(0, lua_pcall(L, 0, 1, 0));
    EXPECT_STREQ("stack overflow (snapshot)", lua_tostring(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(1, lua_gettop(L));
    lua_pop(L, 1);
    // With the chain released, the next snapshot has to succeed, which shows that the failed walk
    // left the module usable.
    run("deep = nil collectgarbage()");
    take();
}

// Start-up's registration, in a bare state that the test closes again.
TEST(SnapshotStartUp, TheMainStateHasSnapshotAsAGlobalAndAsLoaded)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    lua_module_register_kiv(L, nullptr);
    // One string carries three results: the global and the loaded module are the same value, it is
    // a function, and calling it gives a table.
    ASSERT_EQ(0, luaL_dostring(L, "return tostring(package.loaded.snapshot == snapshot) .. ' ' .. type(snapshot)"
                                  " .. ' ' .. type(snapshot())"));
    EXPECT_STREQ("true function table", lua_tostring(L, -1));
    lua_close(L);
}

} // namespace
