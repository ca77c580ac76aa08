// The script classes of the camera actions, the action manager and the eases
// ("kt.ActionCamera" to "kt.EaseCubicActionInOut"): results of representative
// calls, a manager of the script's own stepping its actions, the refusal of an
// update from inside the manager's own update, what every ease's create makes,
// and the error texts (matched as the end of the message).

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/Node.h"

#include <gtest/gtest.h>

namespace kite {
namespace test {
namespace {

class LuaEaseBindingsTest : public LuaBindingFixture
{
protected:
    void SetUp() override
    {
        LuaBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", lua.run(R"(
            -- The x a fresh node reaches when the action runs to the fraction t.
            function xAt(action, t)
                local n = kt.Node:create()
                action:startWithTarget(n)
                action:update(t)
                return n:getPositionX()
            end
        )"));
    }
};

TEST_F(LuaEaseBindingsTest, CameraActions)
{
    ASSERT_EQ("", lua.run("cam = kt.ActionCamera:new() orbit = kt.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0)"));
    expectValues({
        {"tolua.type(cam)", "kt.ActionCamera"},
        {"tolua.type(orbit)", "kt.OrbitCamera"},
        {"pointText(cam:setEye(1, 2, 3):getEye()) .. ' ' .. cam:getEye().z", "1 2 3"},
        {"rawequal(cam:setCenter({x = 4, z = 6}), cam)", "true"},
        {"cam:getCenter().x .. ' ' .. cam:getCenter().y .. ' ' .. cam:getCenter().z", "4 0 6"},
        {"cam:setUp({y = -1}):getUp().y", "-1"},
        // Not started: the eye is stored and no node is touched.
        {"rawequal(orbit:setEye({x = 0, y = 0, z = 10}), orbit)", "true"},
        {"orbit:getEye().x .. ' ' .. orbit:getEye().y .. ' ' .. orbit:getEye().z", "0 0 10"},
    });
    expectErrors({
        {"cam:setEye(1, 2)", "kt.ActionCamera:setEye has wrong number of arguments: 2, was expecting 1 \n"},
        {"cam:setEye('a', 1, 2)", "kt.ActionCamera:setEye has wrong number of arguments: 3, was expecting 1 \n"},
        {"cam:setUp(5)", "invalid arguments in function 'lua_kite_ActionCamera_setUp'"},
        {"cam:getEye(1)", "kt.ActionCamera:getEye has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.ActionCamera:new(1)",
         "kt.ActionCamera:ActionCamera has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.OrbitCamera:create(1, 1, 0, 0, 90, 0)",
         "kt.OrbitCamera:create has wrong number of arguments: 6, was expecting 7\n "},
    });
}

TEST_F(LuaEaseBindingsTest, AManagerOfItsOwnStepsOnlyWhenAScriptUpdatesIt)
{
    ASSERT_EQ("", lua.run(R"(
        m = kt.ActionManager:new()
        a = kt.Node:create() b = kt.Sprite:create()
        move = kt.MoveBy:create(1, {x = 10}) move:setTag(5)
        m:addAction(move, a, false)
        m:addAction(kt.MoveBy:create(1, {y = 4}), b, false)
        m:update(0)  -- the first step of an interval action only starts its clock
    )"));
    expectValues({
        {"tolua.type(m)", "kt.ActionManager"},
        {"m:getNumberOfRunningActionsInTarget(a)", "1"},
        {"tolua.type(m:getActionByTag(5, a))", "kt.MoveBy"},
        {"pointText({x = m:update(0.5) and a:getPositionX(), y = b:getPositionY()})", "5 2"},
        // Nil targets and actions find nothing and change nothing.
        {"rawequal(m:addAction(kt.MoveBy:create(1, {}), nil, false), m)", "true"},
        {"rawequal(m:addAction(nil, a, false), m)", "true"},
        {"m:getActionByTag(5, nil)", "nil"},
        {"m:getNumberOfRunningActionsInTarget(nil)", "0"},
        {"m:getNumberOfRunningActionsInTarget(a)", "1"},
    });
    // Paused targets come back typed by their own class; resumeTargets skips
    // what is not a node.
    expectValues({
        {"(function() paused = m:pauseAllRunningActions() return #paused end)()", "2"},
        {"(function() local t = {} for i, n in ipairs(paused) do t[tolua.type(n)] = true end "
         "return tostring(t['kt.Node']) .. ' ' .. tostring(t['kt.Sprite']) end)()",
         "true true"},
        {"m:update(0.25) and a:getPositionX()", "5"},
        {"m:resumeTargets({a, 'x', b}):update(0.25) and pointText({x = a:getPositionX(), y = b:getPositionY()})",
         "7.5 3"},
        {"#m:removeAllActions():pauseAllRunningActions()", "0"},
        {"m:getNumberOfRunningActionsInTarget(a)", "0"},
    });
    expectErrors({
        {"m:resumeTargets(5)", "invalid arguments in function 'lua_kite_ActionManager_resumeTargets'"},
        {"m:addAction(move, a)", "kt.ActionManager:addAction has wrong number of arguments: 2, was expecting 3 \n"},
        {"m:update('x')", "invalid arguments in function 'lua_kite_ActionManager_update'"},
        {"kt.ActionManager.update(a, 1)", "invalid arguments in function 'lua_kite_ActionManager_update'"},
        {"kt.ActionManager:new(1)",
         "kt.ActionManager:ActionManager has wrong number of arguments: 1, was expecting 0 \n"},
    });
}

TEST_F(LuaEaseBindingsTest, UpdateFromInsideTheManagersOwnUpdateIsRefused)
{
    // A step of one of the manager's actions updates the same manager: the
    // inner call is refused and steps nothing; the outer update goes on and
    // runs the other target's action to its end.
    ASSERT_EQ("", lua.run(R"(
        m = kt.ActionManager:new()
        a = kt.Node:create() b = kt.Node:create()
        m:addAction(kt.CallFunc:create(function() inner = errorOf(function() m:update(1) end) end), a, false)
        m:addAction(kt.MoveBy:create(1, {x = 8}), b, false)
        m:update(0.5)
    )"));
    // Had the inner update run, it would have started b's move and the outer
    // step would have moved b by half.
    expectValues({
        {"inner:sub(-61)", "invalid arguments in function 'lua_kite_ActionManager_update'"},
        {"b:getPositionX()", "0"},
        {"m:getNumberOfRunningActionsInTarget(a)", "0"},
        // Idle again: updates are taken.
        {"m:update(0.5) and b:getPositionX()", "4"},
    });
}

TEST_F(LuaEaseBindingsTest, EveryEaseCreateMakesItsClassAroundTheInnerAction)
{
    // Each ease ends where its inner action ends and answers its own class
    // and the base methods; a nil inner action gives nil.
    const char* names[] = {
        "EaseExponentialIn",
        "EaseExponentialOut",
        "EaseExponentialInOut",
        "EaseSineIn",
        "EaseSineOut",
        "EaseSineInOut",
        "EaseElasticIn",
        "EaseElasticOut",
        "EaseElasticInOut",
        "EaseBounceIn",
        "EaseBounceOut",
        "EaseBounceInOut",
        "EaseBackIn",
        "EaseBackOut",
        "EaseBackInOut",
        "EaseBezierAction",
        "EaseQuadraticActionIn",
        "EaseQuadraticActionOut",
        "EaseQuadraticActionInOut",
        "EaseQuarticActionIn",
        "EaseQuarticActionOut",
        "EaseQuarticActionInOut",
        "EaseQuinticActionIn",
        "EaseQuinticActionOut",
        "EaseQuinticActionInOut",
        "EaseCircleActionIn",
        "EaseCircleActionOut",
        "EaseCircleActionInOut",
        "EaseCubicActionIn",
        "EaseCubicActionOut",
        "EaseCubicActionInOut",
    };
    for (const char* name : names) {
        const std::string make = std::string("kt.") + name + ":create(kt.MoveBy:create(1, {x = 10}))";
        const std::string bezier = std::string(name) == "EaseBezierAction" ? ":setBezierParamer(0, 0.5, 0.5, 1)" : "";
        expectValues({
            {"tolua.type(" + make + ")", std::string("kt.") + name},
            {"math.floor(xAt(" + make + bezier + ", 1) + 0.5)", "10"},
            {"tolua.type(" + make + ":getInnerAction())", "kt.MoveBy"},
            {std::string("kt.") + name + ":create(nil)", "nil"},
        });
    }
    for (const char* name : {"EaseIn", "EaseOut", "EaseInOut"}) {
        expectValues({
            {std::string("tolua.type(kt.") + name + ":create(kt.MoveBy:create(1, {}), 2))",
             std::string("kt.") + name},
            {std::string("kt.") + name + ":create(nil, 2)", "nil"},
        });
    }
}

TEST_F(LuaEaseBindingsTest, EaseParametersAndErrors)
{
    ASSERT_EQ("", lua.run("move = kt.MoveBy:create(1, {x = 100}) bezier = kt.EaseBezierAction:create(move)"));
    expectValues({
        {"xAt(kt.EaseIn:create(kt.MoveBy:create(1, {x = 100}), 2), 0.5)", "25"},
        {"kt.EaseIn:create(move, 2):getRate()", "2"},
        {"xAt(kt.EaseIn:create(kt.MoveBy:create(1, {x = 100}), 2):setRate(1), 0.5)", "50"},
        {"string.format('%g', kt.EaseElasticIn:create(move):getPeriod())", "0.3"},
        {"kt.EaseElasticOut:create(move, 0.5):getPeriod()", "0.5"},
        {"kt.EaseElasticInOut:create(move):setPeriod(0.25):getPeriod()", "0.25"},
        {"rawequal(bezier:setBezierParamer(0, 0.5, 0.5, 1), bezier)", "true"},
        {"xAt(bezier, 0.5)", "50"},
        // The three parameter bases and the bounce base are types only.
        {"tostring(kt.EaseBounce.create) .. ' ' .. tostring(kt.EaseElastic.create)", "nil nil"},
        {"tostring(kt.ActionEase.create) .. ' ' .. tostring(kt.EaseRateAction.create)", "nil nil"},
        {"type(kt.EaseBounce) .. ' ' .. type(kt.EaseElastic.getPeriod)", "table function"},
    });
    expectErrors({
        {"kt.EaseIn:create(move)", "kt.EaseIn:create has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.EaseIn:create(move, 'x')", "invalid arguments in function 'lua_kite_EaseIn_create'"},
        {"kt.EaseSineIn:create(move, 1)", "kt.EaseSineIn:create has wrong number of arguments: 2, was expecting 1\n "},
        {"kt.EaseSineIn:create(5)", "invalid arguments in function 'lua_kite_EaseSineIn_create'"},
        // Elastic creates are overloaded: every failure takes the wrong-number form.
        {"kt.EaseElasticOut:create(move, 'x')",
         "kt.EaseElasticOut:create has wrong number of arguments: 2, was expecting 2"},
        {"kt.EaseElasticIn:create(5)", "kt.EaseElasticIn:create has wrong number of arguments: 1, was expecting 2"},
        {"kt.EaseElasticIn:create()", "kt.EaseElasticIn:create has wrong number of arguments: 0, was expecting 2"},
        {"bezier:setBezierParamer(0, 1)",
         "kt.EaseBezierAction:setBezierParamer has wrong number of arguments: 2, was expecting 4 \n"},
        {"kt.EaseRateAction.getRate(move)", "invalid arguments in function 'lua_kite_EaseRateAction_getRate'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
