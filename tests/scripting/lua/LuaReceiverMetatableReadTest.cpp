// The receiver test of the generated bindings reads a userdata's metatable
// from LuaJIT's object header when the start-up check found that sound, and
// through the Lua API otherwise: both paths accept and refuse the same
// receivers, with the JIT on and off.
#include "tests/support/LuaTestHarness.h"

#include "kite/2d/Node.h"
#include "kite/scripting/lua/LuaBindingFrame.h"
#include "kite/scripting/lua/LuaStack.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <luajit.h>
}

namespace kite {
namespace {

// Puts the header read back as the start-up check left it.
struct HeaderReadRestore
{
    ~HeaderReadRestore() { lua::useUserdataMetatableRead(true); }
};

const void* metatableViaApi(lua_State* L, int index)
{
    const void* metatable = nullptr;
    if (lua_getmetatable(L, index)) {
        metatable = lua_topointer(L, -1);
        lua_pop(L, 1);
    }
    return metatable;
}

TEST(LuaReceiverMetatableRead, TheHeaderHoldsWhatLuaGetmetatableGives)
{
#if LUAJIT_VERSION_NUM == 20100
    if (sizeof(void*) == 8)
        EXPECT_TRUE(lua::userdataMetatableReadable()) << "the start-up check refused " LUAJIT_VERSION;
#endif
    if (!lua::userdataMetatableReadable())
        GTEST_SKIP() << "this LuaJIT keeps the API path";
    HeaderReadRestore restore;
    EXPECT_FALSE(lua::useUserdataMetatableRead(false));
    EXPECT_EQ(lua::g_userdataMetatableOffset.load(), 0);
    EXPECT_TRUE(lua::useUserdataMetatableRead(true));
    const int offset = lua::g_userdataMetatableOffset.load();

    test::LuaTestHarness lua;
    lua_State* L = lua.state();
    // Engine objects, a file handle, userdata with no metatable and with one
    // set and taken away by a script.
    ASSERT_EQ(luaL_dostring(L, "local plain = newproxy(false) local shown = newproxy(true)"
                               " local taken = newproxy(true) debug.setmetatable(taken, nil)"
                               " return kt.Node:create(), kt.Sprite:create(), io.stdout, plain, shown, taken"),
              0)
        << lua_tostring(L, -1);
    ASSERT_EQ(lua_gettop(L), 6);
    for (int index = 1; index <= 6; ++index) {
        SCOPED_TRACE(index);
        ASSERT_EQ(lua_type(L, index), LUA_TUSERDATA);
        const char* payload = static_cast<const char*>(lua_touserdata(L, index));
        EXPECT_EQ(*reinterpret_cast<const void* const*>(payload - offset), metatableViaApi(L, index));
    }
    lua_settop(L, 0);
}

class LuaReceiverPathsTest : public ::testing::TestWithParam<bool>
{
};

INSTANTIATE_TEST_SUITE_P(Jit, LuaReceiverPathsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST_P(LuaReceiverPathsTest, BothPathsAcceptAndRefuseTheSameReceivers)
{
    HeaderReadRestore restore;
    // Each receiver, called twice in a row (the second call meets the
    // binding's cache): "ok" and the tag read back, or the error's end.
    const std::string chunk =
        "local results = {}"
        " local node = kt.Node:create() local sprite = kt.Sprite:create()"
        " local shown = newproxy(true) getmetatable(shown).__index = {}"
        " local receivers = {node, sprite, {['.c_instance'] = node}, kt.DelayTime:create(1), {}, 5, 'text',"
        "   io.stdout, newproxy(false), shown, node, sprite}"
        " for i = 1, #receivers do for round = 1, 2 do"
        "   local ok, message = pcall(kt.Node.setTag, receivers[i], i)"
        "   results[#results + 1] = ok and ('ok' .. kt.Node.getTag(receivers[i]))"
        "     or (message:find('invalid arguments in function', 1, true) and 'refused' or message)"
        " end end"
        " local ok = pcall(kt.Node.setTag) results[#results + 1] = ok and 'ok' or 'refused'"
        " return table.concat(results, ' ')";
    std::string expected = "ok1 ok1 ok2 ok2 ok3 ok3";
    for (int refused = 0; refused < 14; ++refused)
        expected += " refused";
    expected += " ok11 ok11 ok12 ok12 refused";
    for (bool header : {false, true}) {
        SCOPED_TRACE(header ? "header read" : "API read");
        EXPECT_EQ(lua::useUserdataMetatableRead(header), header && lua::userdataMetatableReadable());
        test::LuaTestHarness lua(GetParam());
        EXPECT_EQ(lua.eval("(function() " + chunk + " end)()"), expected);
    }
}

} // namespace
} // namespace kite
