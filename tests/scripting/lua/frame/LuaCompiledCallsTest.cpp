// The setters scripts call every frame with numbers (a node's position,
// rotation, scale, skew) take a call the JIT compiles where it runs, and give
// what their bindings give: the same values and the receiver back in a hot
// loop, on nodes, derived classes and objects with a peer table; every other
// call (numeric strings, a wrong count, an emptied box, an object of another
// class, a userdata dressed as a node, a table standing for a node) meets the
// binding's own answer, also when it comes in a loop already compiled.
#include "tests/support/LuaTestHarness.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace {

class LuaCompiledCallsTest : public ::testing::TestWithParam<bool>
{
};

INSTANTIATE_TEST_SUITE_P(Jit, LuaCompiledCallsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST_P(LuaCompiledCallsTest, HotSettersGiveWhatTheirBindingsGive)
{
    test::LuaTestHarness lua(GetParam());
    // Where the JIT runs, the setters are wrapped (Lua functions then, the
    // getters still the bindings); with it off they are the bindings.
    EXPECT_EQ(lua.eval("debug.getinfo(kt.Node.setPosition, 'S').what .. debug.getinfo(kt.Sprite.setScale, 'S').what"
                       " .. debug.getinfo(kt.Node.getPositionX, 'S').what"),
              GetParam() ? "LuaLuaC" : "CCC");
    const std::string loop = "(function()"
                             " local node, sprite, peer = kt.Node:create(), kt.Sprite:create(), kt.Node:create()"
                             " tolua.setpeer(peer, {extra = 1})"
                             " local receivers = {node, sprite, peer}"
                             " local same = true"
                             " for round = 1, 400 do for _, r in ipairs(receivers) do"
                             "   same = same and r:setPosition(round, -round / 4) == r and r:setRotation(round / 2) == r"
                             "     and r:setScale(round / 8) == r and r:setScaleX(round) == r and r:setScale(3, round) == r"
                             "     and r:setPositionY(round + 0.5) == r and r:setSkewX(1.25) == r and r:setSkewY(-1.25) == r"
                             "     and r:setRotationSkewX(round) == r and r:setRotationSkewY(-round) == r"
                             " end end"
                             " local text = tostring(same)"
                             " for _, r in ipairs(receivers) do text = text .. string.format(' %g,%g r%g s%g,%g k%g,%g %g,%g',"
                             "   r:getPositionX(), r:getPositionY(), r:getRotationSkewX(), r:getScaleX(), r:getScaleY(),"
                             "   r:getSkewX(), r:getSkewY(), r:getRotationSkewX(), r:getRotationSkewY()) end"
                             " return text .. ' ' .. tostring(peer.extra)"
                             " end)()";
    const std::string values = " 400,400.5 r400 s3,400 k1.25,-1.25 400,-400";
    EXPECT_EQ(lua.eval(loop), "true" + values + values + values + " 1");
    // The same with a sprite's position set alone, through its class table.
    EXPECT_EQ(lua.eval("(function() local s = kt.Sprite:create() for i = 1, 300 do kt.Sprite.setPositionX(s, i) end"
                       " return s:getPositionX() end)()"),
              "300");
}

TEST_P(LuaCompiledCallsTest, EveryOtherCallMeetsTheBindingsAnswer)
{
    test::LuaTestHarness lua(GetParam());
    // A node the script kept, then destroyed: its box is emptied.
    ASSERT_EQ(lua.run("dying = kt.Node:create() dying:retain()"), "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(lua.run("dying:release()"), "");
    // The binding itself, beside the wrapper where there is one.
    ASSERT_EQ(lua.run("binding = kt.Node.setPosition"
                      " for i = 1, 10 do local name, value = debug.getupvalue(kt.Node.setPosition, i)"
                      "   if name == 'binding' then binding = value end end"
                      " assert(debug.getinfo(binding, 'S').what == 'C')"),
              "");
    // Each case in a loop of plain calls (compiled by then, where the JIT
    // runs), once at its end: the result of the last call, through the
    // wrapper and through the binding.
    ASSERT_EQ(lua.run("function hot(setter, receiver, ...)"
                      " local node, last = kt.Node:create()"
                      " for i = 1, 400 do"
                      "   local ok, value"
                      "   if i < 400 then ok, value = pcall(setter, node, i, -i)"
                      "   else ok, value = pcall(setter, receiver(node), ...) end"
                      "   last = ok and string.format('ok %s %g,%g', tostring(value == node), node:getPositionX(),"
                      "     node:getPositionY()) or tostring(value)"
                      " end"
                      " return last"
                      " end"),
              "");
    struct Case
    {
        const char* receiver; // function(node) giving the receiver
        const char* arguments;
        const char* result;
    };
    const Case cases[] = {
        {"function(n) return n end", "1.5, 2", "ok true 1.5,2"},
        {"function(n) return n end", "'1.5', 2", "ok true 1.5,2"},
        {"function(n) return n end", "0 / 0, 1 / 0", nullptr},
        {"function(n) return n end", "1, nil", "kt.Node:setPosition has wrong number of arguments: 2, was expecting 1 \n"},
        {"function(n) return n end", "1, 2, 3", "kt.Node:setPosition has wrong number of arguments: 3, was expecting 1 \n"},
        {"function(n) return n end", "1", "kt.Node:setPosition has wrong number of arguments: 1, was expecting 1 \n"},
        {"function(n) return n end", "{x = 5, y = 6}", "ok true 5,6"},
        {"function(n) return n end", "", "kt.Node:setPosition has wrong number of arguments: 0, was expecting 1 \n"},
        {"function(n) return dying end", "1, 2", "invalid arguments in function 'lua_kite_Node_setPosition'"},
        {"function(n) return kt.DelayTime:create(1) end", "1, 2",
         "invalid arguments in function 'lua_kite_Node_setPosition'"},
        {"function(n) local u = newproxy(true) getmetatable(u).__metatable = getmetatable(n) return u end", "1, 2",
         "invalid arguments in function 'lua_kite_Node_setPosition'"},
        {"function(n) return {['.c_instance'] = n} end", "7, 8", "ok true 7,8"},
        {"function(n) return kt.Node end", "1, 2", "invalid arguments in function 'lua_kite_Node_setPosition'"},
        {"function(n) return io.stdout end", "1, 2", "invalid arguments in function 'lua_kite_Node_setPosition'"},
        {"function(n) return nil end", "1, 2", "invalid arguments in function 'lua_kite_Node_setPosition'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.receiver) + " (" + c.arguments + ")");
        const std::string args = std::string(c.receiver) + (c.arguments[0] ? ", " : "") + c.arguments;
        const std::string wrapped = lua.eval("hot(kt.Node.setPosition, " + args + ")");
        EXPECT_EQ(wrapped, lua.eval("hot(binding, " + args + ")"));
        if (c.result) {
            EXPECT_EQ(wrapped, c.result);
        }
    }
}

// The compiler turned off and on again, by the engine or by a script: the
// bindings come back and then the wrappers, except where a script put a
// method of its own.
TEST(LuaCompiledCalls, TurningTheCompilerOffPutsTheBindingsBack)
{
    test::LuaTestHarness lua(true);
    const char* kinds = "debug.getinfo(kt.Node.setPosition, 'S').what .. debug.getinfo(kt.Node.setScale, 'S').what";
    ASSERT_EQ(lua.eval(kinds), "LuaLua");
    ASSERT_EQ(lua.run("wrapper = kt.Node.setPosition"), "");
    lua.stack()->setJitEnabled(false);
    EXPECT_EQ(lua.eval(kinds), "CC");
    EXPECT_EQ(lua.eval("kt.Node:create():setScale(2, 3):getScaleY()"), "3");
    ASSERT_EQ(lua.run("kt.Node.setScale = function(self, s) return 'own' end"), "");
    lua.stack()->setJitEnabled(true);
    EXPECT_EQ(lua.eval("tostring(kt.Node.setPosition == wrapper) .. kt.Node:create():setScale(2)"), "trueown");
    // A script's own switch of the whole compiler does the same; one of a
    // single function's does not.
    EXPECT_EQ(lua.eval("(function() jit.off() local off = debug.getinfo(kt.Node.setPosition, 'S').what"
                       " jit.on() local on = debug.getinfo(kt.Node.setPosition, 'S').what"
                       " jit.off(function() end) return off .. on .. debug.getinfo(kt.Node.setPosition, 'S').what"
                       " .. tostring(jit.status()) end)()"),
              "CLuaLuatrue");
}

} // namespace
} // namespace kite
