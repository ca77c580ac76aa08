// The receiver test of the generated bindings reads a userdata's metatable
// from LuaJIT's object header, and receivers, argument counts and numbers from
// LuaJIT's stack slots, when the start-up checks found that sound, and through
// the Lua API otherwise: every path accepts and refuses the same receivers and
// arguments with the same results and texts, with the JIT on and off.
#include "tests/support/LuaTestHarness.h"

#include "kite/2d/Node.h"
#include "kite/scripting/lua/frame/LuaBindingFrame.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <luajit.h>
}

namespace kite {
namespace {

// Puts the header and stack reads back as the start-up checks left them.
struct HeaderReadRestore
{
    ~HeaderReadRestore()
    {
        lua::useUserdataMetatableRead(true);
        lua::useStackSlotRead(true);
    }
};

// The three ways the frame reads its arguments: the Lua API, the metatable
// from the userdata header, and the stack slots.
enum class ReadPath
{
    Api,
    Header,
    Slots,
};

// Switches to `path`; false when this LuaJIT cannot take it.
bool useReadPath(ReadPath path)
{
    const bool header = lua::useUserdataMetatableRead(path != ReadPath::Api);
    const bool slots = lua::useStackSlotRead(path == ReadPath::Slots);
    return path == ReadPath::Api || (header && (path == ReadPath::Header || slots));
}

const char* pathName(ReadPath path)
{
    return path == ReadPath::Api ? "API read" : path == ReadPath::Header ? "header read" : "stack read";
}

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
    // The LuaJIT this project builds with (Debian's 2.1, 64-bit) must pass
    // the start-up check; another LuaJIT would keep the API path.
    ASSERT_TRUE(lua::userdataMetatableReadable()) << "the start-up check refused " LUAJIT_VERSION;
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

TEST(LuaReceiverMetatableRead, TheStackSlotsReadAsTheApiSees)
{
    // The LuaJIT this project builds with (Debian's 2.1, 64-bit) must pass
    // the start-up check; another LuaJIT would keep the API path.
    ASSERT_TRUE(lua::stackSlotsReadable()) << "the start-up check refused " LUAJIT_VERSION;
    HeaderReadRestore restore;
    EXPECT_FALSE(lua::useStackSlotRead(false));
    EXPECT_FALSE(lua::g_stackSlotRead.load());
    EXPECT_TRUE(lua::useStackSlotRead(true));

    // A C function sees its arguments in the slots: the count, numbers and
    // full userdata, from Lua and from a coroutine.
    test::LuaTestHarness lua;
    lua_State* L = lua.state();
    lua_pushcfunction(L, [](lua_State* L) {
        const int top = lua::stackTop(L);
        bool same = top == lua_gettop(L);
        for (int index = 1; same && index <= top; ++index) {
            double viaSlot = 0;
            const bool inSlot = lua::numberInSlot(L, index, &viaSlot);
            const double viaApi = lua_tonumber(L, index);
            same = inSlot == (lua_type(L, index) == LUA_TNUMBER)
                && (!inSlot || std::memcmp(&viaSlot, &viaApi, sizeof viaApi) == 0);
        }
        double past = 0;
        lua_pushboolean(L, same && !lua::numberInSlot(L, top + 1, &past) && !lua::numberInSlot(L, 0, &past)
                               && !lua::numberInSlot(L, -1, &past));
        return 1;
    });
    lua_setglobal(L, "probe");
    EXPECT_EQ(lua.eval("probe() and probe(1, -0.5, 0 / 0, '7', 'x', nil, true, {}, kt.Node:create())"
                       " and coroutine.wrap(probe)(2, 1 / 0, io.stdout)"),
              "true");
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
    for (ReadPath path : {ReadPath::Api, ReadPath::Header, ReadPath::Slots}) {
        SCOPED_TRACE(pathName(path));
        if (!useReadPath(path))
            continue;
        test::LuaTestHarness lua(GetParam());
        EXPECT_EQ(lua.eval("(function() " + chunk + " end)()"), expected);
    }
}

TEST_P(LuaReceiverPathsTest, EveryPathReadsTheSameArguments)
{
    HeaderReadRestore restore;
    // Numbers, numeric strings, values past an int's range and of the wrong
    // type, and wrong argument counts: what the call gives back (or its
    // error), the same twice in a row on the main thread and in a coroutine.
    struct Case
    {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"kt.Node.setTag(node, 7) return node:getTag()", "ok 7"},
        {"kt.Node.setTag(node, '8') return node:getTag()", "ok 8"},
        {"kt.Node.setTag(node, 0) return node:getTag()", "ok 0"},
        {"kt.Node.setTag(node, -2147483648.5) return node:getTag()", "ok -2147483648"},
        {"kt.Node.setTag(node, 2147483647.9) return node:getTag()", "ok 2147483647"},
        {"kt.Node.setTag(node, 2 ^ 31) return node:getTag()", "ok -2147483648"},
        {"kt.Node.setTag(node, 0 / 0) return node:getTag()", "ok 0"},
        {"kt.Node.setTag(node, 'x')", "error eval:1: invalid arguments in function 'lua_kite_Node_setTag'"},
        {"kt.Node.setTag(node, true)", "error eval:1: invalid arguments in function 'lua_kite_Node_setTag'"},
        {"kt.Node.setTag(node)", "error eval:1: kt.Node:setTag has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.Node.setTag(node, 1, 2)",
         "error eval:1: kt.Node:setTag has wrong number of arguments: 2, was expecting 1 \n"},
        {"kt.Node.setPosition(node, 1.5, '2.5') return node:getPositionX() .. ',' .. node:getPositionY()",
         "ok 1.5,2.5"},
        {"kt.Node.setPosition(node, 0, -0.25) return node:getPositionX() .. ',' .. node:getPositionY()",
         "ok 0,-0.25"},
        // A setter answers its receiver alone, whatever it was given.
        {"local a, b = kt.Node.setPosition(node, 3, 4) return tostring(a == node) .. ',' .. tostring(b)",
         "ok true,nil"},
        {"return node:setPosition(5, 6):setTag(9):getTag() .. ',' .. node:getPositionX()", "ok 9,5"},
        {"kt.Node.setPosition(node, {}, 1)",
         "error eval:1: kt.Node:setPosition has wrong number of arguments: 2, was expecting 1 \n"},
        {"kt.Node.setPosition(node, 1, nil)",
         "error eval:1: kt.Node:setPosition has wrong number of arguments: 2, was expecting 1 \n"},
        {"return kt.Node.getPositionX(node, 1)",
         "error kt.Node:getPositionX has wrong number of arguments: 1, was expecting 0 \n"},
        {"return kt.Node.getPositionX()", "error invalid arguments in function 'lua_kite_Node_getPositionX'"},
    };
    for (ReadPath path : {ReadPath::Api, ReadPath::Header, ReadPath::Slots}) {
        SCOPED_TRACE(pathName(path));
        if (!useReadPath(path))
            continue;
        test::LuaTestHarness lua(GetParam());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.call);
            EXPECT_EQ(lua.eval(std::string("(function() local node = kt.Node:create()"
                                           " local function call() ")
                               + c.call
                               + " end"
                                 " local function once() local ok, value = pcall(call)"
                                 "   return (ok and 'ok ' or 'error ') .. tostring(value) end"
                                 " local results = {once(), once(), coroutine.wrap(once)(), coroutine.wrap(once)()}"
                                 " for i = 2, 4 do if results[i] ~= results[1] then"
                                 "   return 'differ: ' .. table.concat(results, '|') end end"
                                 " return results[1] end)()"),
                      c.result);
        }
    }
}

} // namespace
} // namespace kite
