// The script classes of timers, schedulers and the instant actions ("kt.Timer"
// to "kt.CallFunc"): results of representative calls, the error texts
// (matched as the end of the message) and what the instant actions do to
// their targets.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/Node.h"
#include "kite/base/Scheduler.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include <gtest/gtest.h>

namespace kite {
namespace test {
namespace {

class LuaSchedulingBindingsTest : public LuaBindingFixture
{
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        root = Node::create();
        root->retain();
        setGlobal("root", root, "kt.Node");
        // No binding returns a timer: one is handed over, calling fired(dt).
        ASSERT_EQ("", lua.run("fired = {} function onTimer(dt) fired[#fired + 1] = dt end"));
        lua_getglobal(lua.state(), "onTimer");
        int handler = toluafix_ref_function(lua.state(), -1, 0);
        lua_pop(lua.state(), 1);
        timer = new TimerScriptHandler();
        timer->initWithScriptHandler(handler, 0.5f);
        setGlobal("timer", static_cast<Timer*>(timer), "kt.Timer");
        ASSERT_EQ("", lua.run("s = kt.Sprite:create() root:addChild(s)"));
    }

    void TearDown() override
    {
        timer->release();
        root->release();
        LuaBindingFixture::TearDown();
    }

    Node* root = nullptr;
    TimerScriptHandler* timer = nullptr;
};

TEST_F(LuaSchedulingBindingsTest, TimersAndSchedulers)
{
    expectValues({
        {"tolua.type(timer)", "kt.Timer"},
        {"timer:getInterval()", "0.5"},
        {"timer:setInterval(0.25):getInterval()", "0.25"},
        // The first update only starts the clock; trigger and cancel reach the concrete timer.
        {"rawequal(timer:setupTimerWithInterval(1, 0, 0), timer)", "true"},
    });
    // A timer fires once its interval has passed, with the time accumulated.
    ASSERT_EQ("", lua.run("timer:update(5) timer:update(0.5) timer:update(0.75)"));
    expectValues({{"#fired", "1"}, {"fired[1]", "1.25"}});
    ASSERT_EQ("", lua.run("timer:trigger():cancel()"));
    expectValues({{"#fired", "2"}});

    expectValues({
        {"tolua.type(kt.Director:getInstance():getScheduler())", "kt.Scheduler"},
        {"tolua.type(kt.Scheduler:new())", "kt.Scheduler"},
        {"kt.Scheduler:new():getTimeScale()", "1"},
        {"kt.Scheduler:new():setTimeScale(2.5):getTimeScale()", "2.5"},
        // Scheduler is a Ref: a new one lives by its count like any object.
        {"kt.Scheduler:new():getReferenceCount()", "1"},
    });
    expectErrors({
        {"timer:setupTimerWithInterval(1, 2)",
         "kt.Timer:setupTimerWithInterval has wrong number of arguments: 2, was expecting 3 \n"},
        {"timer:setupTimerWithInterval(1, 'x', 0)",
         "invalid arguments in function 'lua_kite_Timer_setupTimerWithInterval'"},
        {"timer:update()", "kt.Timer:update has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.Timer.getInterval(root)", "invalid arguments in function 'lua_kite_Timer_getInterval'"},
        {"kt.Scheduler:new(1)", "kt.Scheduler:Scheduler has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.Scheduler:new():setTimeScale('fast')", "invalid arguments in function 'lua_kite_Scheduler_setTimeScale'"},
        {"kt.Scheduler.getTimeScale(timer)", "invalid arguments in function 'lua_kite_Scheduler_getTimeScale'"},
    });
}

TEST_F(LuaSchedulingBindingsTest, InstantActionsActOnTheirTargetsAtOnce)
{
    // apply(action, target): starts it on the target and performs it.
    ASSERT_EQ("", lua.run(R"(
        function apply(a, t) a:startWithTarget(t) a:update(1) return a end
        function parented(n) root:addChild(n) return n end
    )"));
    expectValues({
        {"tolua.type(kt.Show:create())", "kt.Show"},
        {"tolua.type(kt.Hide:create())", "kt.Hide"},
        {"tolua.type(kt.ToggleVisibility:create())", "kt.ToggleVisibility"},
        {"tolua.type(kt.RemoveSelf:create())", "kt.RemoveSelf"},
        {"tolua.type(kt.FlipX:create(true))", "kt.FlipX"},
        {"tolua.type(kt.FlipY:create(true))", "kt.FlipY"},
        {"tolua.type(kt.Place:create({x = 1, y = 2}))", "kt.Place"},
        // Their bases: instant actions are finite-time actions of no duration.
        {"kt.Show:create():getDuration()", "0"},
        {"kt.Hide:create():clone():isDone()", "true"},
        {"apply(kt.Show:create(), s:setVisible(false)) and s:isVisible()", "true"},
        {"apply(kt.Hide:create(), s) and s:isVisible()", "false"},
        {"apply(kt.ToggleVisibility:create(), s) and s:isVisible()", "true"},
        {"apply(kt.FlipX:create(true), s) and s:isFlippedX()", "true"},
        {"apply(kt.FlipX:create(nil), s) and s:isFlippedX()", "false"},
        {"apply(kt.FlipY:create(true), s) and s:isFlippedY()", "true"},
        {"apply(kt.Place:create({x = 3, y = 4}), s) and s:getPositionX() .. ' ' .. s:getPositionY()", "3 4"},
        // RemoveSelf: with cleanup (which stops the actions) unless false is given.
        {"(function() local n = parented(kt.Node:create()) n:runAction(kt.DelayTime:create(5)) "
         "apply(kt.RemoveSelf:create(), n) return tostring(n:getParent()) .. ' ' .. n:getNumberOfRunningActions() end)()",
         "nil 0"},
        {"(function() local n = parented(kt.Node:create()) n:runAction(kt.DelayTime:create(5)) "
         "apply(kt.RemoveSelf:create(false), n) return tostring(n:getParent()) .. ' ' .. n:getNumberOfRunningActions() end)()",
         "nil 1"},
        // The generated part of kt.CallFunc: the callback target is kept (retained) by the action.
        {"kt.CallFunc:create(print):getTargetCallback()", "nil"},
        {"(function() local n = kt.Node:create() local before = n:getReferenceCount() "
         "local a = kt.CallFunc:create(print):setTargetCallback(n) "
         "return tostring(rawequal(a:getTargetCallback(), n)) .. ' ' .. (n:getReferenceCount() - before) end)()",
         "true 1"},
    });
    expectErrors({
        {"kt.Show:create(1)", "kt.Show:create has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.FlipX:create()", "kt.FlipX:create has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.RemoveSelf:create(true, 1)", "kt.RemoveSelf:create has wrong number of arguments: 2, was expecting 0\n "},
        {"kt.RemoveSelf:create('x')", "invalid arguments in function 'lua_kite_RemoveSelf_create'"},
        {"kt.Place:create(5)", "invalid arguments in function 'lua_kite_Place_create'"},
        {"kt.CallFunc:create(print):execute(1)", "kt.CallFunc:execute has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.CallFunc:create(print):setTargetCallback(1)",
         "invalid arguments in function 'lua_kite_CallFunc_setTargetCallback'"},
        {"kt.CallFunc.execute(kt.Show:create())", "invalid arguments in function 'lua_kite_CallFunc_execute'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
