// The script classes of actions and animation frames ("kt.Action" to
// "kt.Animation"): results of representative calls, the error texts (matched
// as the end of the message, after the script position), required and
// nil-able objects, and the frame arrays.

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/Node.h"

#include <gtest/gtest.h>

namespace kite {
namespace test {
namespace {

// Gives a test a fresh Lua state of affairs: one node that C++ and the script both see, two sprite
// frames and two animation frames. Rows of one test share these objects, so a row that changes
// `node` or `frame` is felt by the rows after it. The tables pair a Lua expression with its result
// as text, or a Lua statement with the end of its error message.
class LuaActionBindingsTest : public LuaBindingFixture
{
protected:
    void SetUp() override
    {
        // The base is set up before the node is made and torn down after the node is released, so
        // the node's life lies inside the base's.
        LuaBindingFixture::SetUp();
        node = Node::create();
        // Without this hold the autorelease pool would be the node's only owner, and a test that
        // drains the pool would go on with a destroyed node. TearDown gives the hold back.
        node->retain();
        setGlobal("node", node, "kt.Node");
        // run() returns the error text, empty on success, so a failing script ends the test here.
        // Later rows rely on these numbers: the rect 1 2 30 40, and delay units of 1 and 2, which
        // add up to 3. The four objects are not retained, so drainPool() may destroy them.
        ASSERT_EQ("", lua.run(R"(
            frame = kt.SpriteFrame:createWithTexture(nil, {x = 1, y = 2, width = 30, height = 40})
            frame2 = kt.SpriteFrame:createWithTexture(nil, {x = 0, y = 0, width = 5, height = 5})
            unit = kt.AnimationFrame:create(frame, 1, {})
            double = kt.AnimationFrame:create(frame2, 2, {})
        )"));
    }

    void TearDown() override
    {
        node->release();
        LuaBindingFixture::TearDown();
    }

    // Held by the retain in SetUp, so tests can read its position straight from C++ after a script
    // has moved it.
    Node* node = nullptr;
};

TEST_F(LuaActionBindingsTest, ActionsAndTheirFields)
{
    // A row has to be one expression, so those that need several statements wrap them in a
    // function called on the spot. Results that hold several values are joined with spaces into
    // one text.
    expectValues({
        // Setters return the receiver, so calls chain; the tag is an int.
        {"kt.MoveBy:create(1, {x = 10}):setTag(7):getTag()", "7"},
        {"kt.MoveBy:create(1, {x = 10}):setTag('12'):getTag()", "12"},
        {"kt.MoveBy:create(1, {x = 10}):setTag(12.9):getTag()", "12"},
        {"kt.MoveBy:create(1, {x = 10}):getTag()", "-1"},
        {"kt.Action.getTag(kt.MoveTo:create(1, {}))", "-1"},
        // Copies and reverses come back under their own class.
        {"tolua.type(kt.MoveBy:create(1, {x = 10}):clone())", "kt.MoveBy"},
        {"tolua.type(kt.MoveBy:create(1, {x = 10}):reverse())", "kt.MoveBy"},
        {"tolua.type(kt.Repeat:create(kt.MoveTo:create(1, {}), 2):clone():getInnerAction())", "kt.MoveTo"},
        {"kt.MoveTo:create(1, {x = 10}):reverse()", "nil"},
        {"kt.MoveBy:create(1, {x = 10}):getTarget()", "nil"},
        {"kt.MoveBy:create(1, {x = 10}):isDone()", "false"},
        {"kt.MoveBy:create(2, {}):getDuration()", "2"},
        {"kt.MoveBy:create(2, {}):setDuration(0.5):getDuration()", "0.5"},
        {"kt.MoveBy:create(2, {}):setDuration(0):getDuration()", "0"},
        // The target and the original target: started, stopped, written.
        {R"((function()
            local a = kt.MoveBy:create(1, {x = 10})
            a:startWithTarget(node)
            local started = rawequal(a:getTarget(), node) and rawequal(a:getOriginalTarget(), node)
            a:stop()
            return tostring(started) .. ' ' .. tostring(a:getTarget()) .. ' ' .. tostring(rawequal(a:getOriginalTarget(), node))
        end)())",
         "true nil true"},
        {R"((function()
            local a = kt.MoveBy:create(1, {x = 10}):setTarget(node):setOriginalTarget(nil)
            return tostring(rawequal(a:getTarget(), node)) .. ' ' .. tostring(a:getOriginalTarget())
        end)())",
         "true nil"},
        // The first step after a start counts no time.
        {R"((function()
            local a = kt.MoveBy:create(1, {x = 10})
            a:startWithTarget(node)
            a:step(0.25) a:step(0.25)
            return a:getElapsed() .. ' ' .. tostring(a:isDone())
        end)())",
         "0.25 false"},
        {"kt.ActionInterval.getAmplitudeRate(kt.DelayTime:create(1))", "0"},
        {"kt.DelayTime:create(1):setAmplitudeRate(5):getAmplitudeRate()", "0"},
    });
}

// Covers update(), which takes the progress as a fraction, and step(), which takes seconds, first
// on a started action and then on actions without a target.
TEST_F(LuaActionBindingsTest, UpdateAndStepChangeTheTarget)
{
    // update(0.5) places the node half way along the move without using the action's clock: from
    // 0,0 by 10,4 that is 5,2.
    ASSERT_EQ("", lua.run(R"(
        local move = kt.MoveBy:create(1, {x = 10, y = 4})
        move:startWithTarget(node)
        move:update(0.5)
    )"));
    // Read through the C++ pointer, which shows that the script's `node` is this very object and
    // not a copy.
    EXPECT_EQ(Vec2(5, 2), node->getPosition());

    // A stopped action or one never started has no target: stepping and
    // updating it, by any amount, change nothing and do not fail.
    ASSERT_EQ("", lua.run(R"(
        local move = kt.MoveBy:create(1, {x = 10, y = 4})
        move:update(1)
        move:step(0.5)
        move:startWithTarget(node)
        move:stop()
        move:update(1)
        local makers = {
            function() return kt.MoveBy:create(1, {x = 1}) end,
            function() return kt.RotateTo:create(1, 90) end,
            function() return kt.TintBy:create(1, 1, 1, 1) end,
            function() return kt.Blink:create(1, 3) end,
            function() return makeSequence({kt.MoveBy:create(1, {x = 1}), kt.FadeIn:create(1)}) end,
            function() return makeSpawn({kt.JumpBy:create(1, {x = 1}, 2, 2), kt.ScaleTo:create(2, 3)}) end,
            function() return kt.Repeat:create(kt.SkewBy:create(0.5, 1, 1), 3) end,
            function() return kt.RepeatForever:create(kt.TintTo:create(1, 1, 2, 3)) end,
            function() return kt.Animate:create(kt.Animation:createWithSpriteFrames({frame, frame2}, 0.5, 2)) end,
            function() return kt.Speed:create(kt.MoveTo:create(1, {x = 1}), 2) end,
            function() return kt.Follow:create(node) end,
        }
        for _, make in ipairs(makers) do
            for _, value in ipairs({0 / 0, 1 / 0, -1 / 0, -5, 0, 1, 1e30}) do
                make():update(value)
                make():step(value)
                local scratch = kt.Node:create()
                local started = make()
                started:startWithTarget(scratch)
                started:step(value)
                started:update(value)
                started:stop()
            end
        end
    )"));
    // Still where the first script left it: had the stopped action acted on update(1), the node
    // would have gone on from 5,2 to 15,6. The loop over `makers` tries 11 kinds of action with 7
    // amounts, among them NaN and both infinities, and builds a new action for each attempt so
    // that no state carries over. Its started actions work on a scratch node, so for them the
    // check is only that the script ends without an error.
    EXPECT_EQ(Vec2(5, 2), node->getPosition());
}

// Follows who owns a target. Three nodes are made without a retain: one reached through setTarget,
// one through startWithTarget, and one given to the manager with an action that never finishes.
// Their boxes in Lua show whether the node still lives, as a box turns null when its object is
// destroyed.
TEST_F(LuaActionBindingsTest, ActionsHoldTheNodesTheScriptLetsGo)
{
    // Targets only the autorelease pool holds, handed to an action the
    // manager runs (setTarget) and to one the script steps (startWithTarget).
    ASSERT_EQ("", lua.run(R"(
        manager = kt.Director:getInstance():getActionManager()
        moved = kt.MoveBy:create(1, {x = 10})
        manager:addAction(moved, node, false)
        moved:setTarget(kt.Node:create())
        movedTarget = moved:getTarget()
        stepped = kt.MoveBy:create(1, {x = 10})
        stepped:retain()
        stepped:startWithTarget(kt.Node:create())
        steppedTarget = stepped:getTarget()
        looping = kt.Node:create()
        manager:addAction(kt.RepeatForever:create(kt.RotateBy:create(1, 90)), looping, false)
    )"));
    // Takes away the pool's own hold. From here on the nodes live only through the actions or the
    // manager.
    drainPool();
    EXPECT_EQ("false false", lua.eval("tostring(boxIsNull(movedTarget)) .. ' ' .. tostring(boxIsNull(steppedTarget))"));
    // The step of 0 comes first because the first step after a start only starts the clock. The
    // 0.5 after it is then half of a one-second move by 10, which puts both targets at x = 5.
    // `stepped` was never added to the manager, so the script steps it by hand.
    ASSERT_EQ("", lua.run("manager:update(0) manager:update(0.5) stepped:step(0) stepped:step(0.5)"));
    EXPECT_EQ("5 5", lua.eval("movedTarget:getPositionX() .. ' ' .. steppedTarget:getPositionX()"));
    // `moved` was added to the manager under `node`, but its target was replaced before the first
    // step, so `node` itself must not move.
    EXPECT_EQ(0.0f, node->getPositionX());

    // The holds end with the run: the action finished, or stopped and
    // released, or removed with its node's actions (what cleanup does).
    ASSERT_EQ("", lua.run("manager:update(1) stepped:stop() stepped:release() manager:removeAllActionsFromTarget(looping)"));
    // The three nodes are let go in three ways. `moved` has 0.5 s behind it and gets 1 s more,
    // which ends its one-second move; `stepped` is stopped and its retain given back; `looping`
    // would go on for good and has to be removed. The pool is not drained again, so the boxes show
    // that the last hold went with these calls.
    EXPECT_EQ("true true true", lua.eval("tostring(boxIsNull(movedTarget)) .. ' ' .. tostring(boxIsNull(steppedTarget)) "
                                         ".. ' ' .. tostring(boxIsNull(looping))"));
}

// Both classes give nil when created without the thing they work on, rather than raising an error.
TEST_F(LuaActionBindingsTest, SpeedAndFollow)
{
    // A rect table may leave out x and y, as in the row with only a width and a height. Passing
    // nil to setBoundarySet counts as false and switches the boundary off again.
    expectValues({
        {"kt.Speed:create(nil, 2)", "nil"},
        {"tolua.type(kt.Speed:create(kt.MoveBy:create(1, {}), 2))", "kt.Speed"},
        {"kt.Speed:create(kt.MoveBy:create(1, {}), 2):setSpeed(3):getSpeed()", "3"},
        {"tolua.type(kt.Speed:create(kt.MoveBy:create(1, {}), 2):getInnerAction())", "kt.MoveBy"},
        {"tolua.type(kt.Speed:create(kt.MoveBy:create(1, {}), 2):setInnerAction(kt.RotateBy:create(1, 90)):getInnerAction())",
         "kt.RotateBy"},
        {"tolua.type(kt.Speed:create(kt.MoveBy:create(1, {}), 2):reverse())", "kt.Speed"},
        {"kt.Follow:create(nil)", "nil"},
        {"kt.Follow:create(node):isBoundarySet()", "false"},
        {"kt.Follow:create(node, {x = 0, y = 0, width = 2000, height = 2000}):isBoundarySet()", "true"},
        {"kt.Follow:create(node, {width = 2000, height = 2000}):setBoundarySet(nil):isBoundarySet()", "false"},
        {"tolua.type(kt.Follow:create(node):clone())", "kt.Follow"},
    });
    // The count in a message leaves out the receiver. Called with a dot and no arguments,
    // `kt.Follow.create()` has not even that, so the count comes to -1. The blanks and line breaks
    // at the end of the texts belong to the messages and differ between them, so keep them as they
    // are.
    expectErrors({
        {"kt.Speed:create(kt.MoveBy:create(1, {}), 2):setInnerAction(nil)",
         "invalid arguments in function 'lua_kite_Speed_setInnerAction'"},
        // A speed action is no interval action: it cannot be another's inner action.
        {"local s = kt.Speed:create(kt.MoveBy:create(1, {}), 2) s:setInnerAction(s)",
         "invalid arguments in function 'lua_kite_Speed_setInnerAction'"},
        {"kt.Speed:create(node, 2)", "invalid arguments in function 'lua_kite_Speed_create'"},
        {"kt.Speed:create(kt.MoveBy:create(1, {}))", "kt.Speed:create has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.Follow:create(node, {}, 3)", "kt.Follow:create has wrong number of arguments: 3, was expecting 1\n "},
        {"kt.Follow.create()", "kt.Follow:create has wrong number of arguments: -1, was expecting 1\n "},
        {"kt.Follow:create(node, 5)", "invalid arguments in function 'lua_kite_Follow_create'"},
    });
}

// An error names the class that defines the method and not the class of the receiver: a MoveBy
// reports setTag under kt.Action and setDuration under FiniteTimeAction.
TEST_F(LuaActionBindingsTest, ActionErrors)
{
    // The rows with a dot pass the receiver by hand, which is how an object of another class can
    // reach the method. A kt.Speed fails for getDuration because it is an action but no
    // finite-time action.
    expectErrors({
        {"kt.MoveBy:create(1, {}):setTag('twelve')", "invalid arguments in function 'lua_kite_Action_setTag'"},
        {"kt.MoveBy:create(1, {}):setTag()", "kt.Action:setTag has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.MoveBy:create(1, {}):startWithTarget(nil)",
         "invalid arguments in function 'lua_kite_Action_startWithTarget'"},
        {"kt.MoveBy:create(1, {}):startWithTarget(kt.MoveBy:create(1, {}))",
         "invalid arguments in function 'lua_kite_Action_startWithTarget'"},
        {"kt.MoveBy:create(1, {}):update('half')", "invalid arguments in function 'lua_kite_Action_update'"},
        {"kt.MoveBy:create(1, {}):setTarget(5)", "invalid arguments in function 'lua_kite_Action_setTarget'"},
        {"kt.MoveBy:create(1, {}):setDuration({})", "invalid arguments in function 'lua_kite_FiniteTimeAction_setDuration'"},
        // A receiver of the wrong class calls nothing.
        {"kt.Action.setTag(node, 1)", "invalid arguments in function 'lua_kite_Action_setTag'"},
        {"kt.Action.setTag(frame, 1)", "invalid arguments in function 'lua_kite_Action_setTag'"},
        {"kt.FiniteTimeAction.getDuration(kt.Speed:create(kt.MoveBy:create(1, {}), 1))",
         "invalid arguments in function 'lua_kite_FiniteTimeAction_getDuration'"},
    });

    // The box of a destroyed action is empty: calling through it is an error.
    ASSERT_EQ("", lua.run("stale = kt.MoveBy:create(1, {})"));
    // Nothing retains `stale`, so draining the pool destroys the action while the global still
    // refers to its box.
    drainPool();
    // Checked first, so that the errors below are known to come from an empty box and not from a
    // bad argument.
    EXPECT_EQ("true", lua.eval("boxIsNull(stale)"));
    // An empty box gives the same message as a receiver of the wrong class.
    expectErrors({{"stale:getTag()", "invalid arguments in function 'lua_kite_Action_getTag'"},
                  {"stale:step(1)", "invalid arguments in function 'lua_kite_Action_step'"}});
}

// The frames here are made without a texture, which the bindings accept as nil, so the rows test
// only the numbers a frame carries.
TEST_F(LuaActionBindingsTest, SpriteFrames)
{
    // Some setters reach the paired field and some do not. setRect shows up in getRectInPixels and
    // setOffsetInPixels in getOffset, but setOriginalSize({7, 9}) leaves the size in pixels at 8
    // 6. Fields missing from a table count as 0: {width = 7} reads back as 7 0. In the long form
    // of createWithTexture the order is rect, rotated, offset, original size.
    expectValues({
        {"tolua.type(frame)", "kt.SpriteFrame"},
        {"rectText(frame:getRect())", "1 2 30 40"},
        {"rectText(frame:getRectInPixels())", "1 2 30 40"},
        {"sizeText(frame:getOriginalSize())", "30 40"},
        {"frame:isRotated()", "false"},
        {"frame:getTexture()", "nil"},
        {"pointText(frame:getOffset())", "0 0"},
        {R"((function()
            local f = kt.SpriteFrame:createWithTexture(nil, {width = 8, height = 6}, true, {x = 3, y = 4}, {width = 50, height = 60})
            return tostring(f:isRotated()) .. ' ' .. pointText(f:getOffset()) .. ' ' .. sizeText(f:getOriginalSize())
        end)())",
         "true 3 4 50 60"},
        {"kt.SpriteFrame:createWithTexture(nil, {}):setRotated(true):setRotated(nil):isRotated()", "false"},
        // The original size in points and in pixels are two fields.
        {"sizeText(kt.SpriteFrame:createWithTexture(nil, {width = 8, height = 6}):setOriginalSize({width = 7, height = 9}):getOriginalSizeInPixels())",
         "8 6"},
        {"sizeText(kt.SpriteFrame:createWithTexture(nil, {}):setOriginalSizeInPixels({width = 7}):getOriginalSizeInPixels())",
         "7 0"},
        {"rectText(kt.SpriteFrame:createWithTexture(nil, {}):setRect({x = 1, y = 1, width = 2, height = 3}):getRectInPixels())",
         "1 1 2 3"},
        {"pointText(kt.SpriteFrame:createWithTexture(nil, {}):setOffsetInPixels({x = 2, y = -3}):getOffset())", "2 -3"},
        {"tolua.type(frame:clone())", "kt.SpriteFrame"},
        {"rectText(frame:clone():getRect())", "1 2 30 40"},
        {"frame:setTexture(nil):getTexture()", "nil"},
    });
    // create and createWithTexture report a wrong count even when only a type is wrong: the 5 in
    // place of a rect gives "2, was expecting 2". The setters, with the right number of arguments,
    // say "invalid arguments" instead.
    expectErrors({
        {"kt.SpriteFrame:create('a.png', {}, true)",
         "kt.SpriteFrame:create has wrong number of arguments: 3, was expecting 2"},
        {"kt.SpriteFrame:createWithTexture(nil, 5)",
         "kt.SpriteFrame:createWithTexture has wrong number of arguments: 2, was expecting 2"},
        {"kt.SpriteFrame:createWithTexture(nil, {}, true, {}, 5)",
         "kt.SpriteFrame:createWithTexture has wrong number of arguments: 5, was expecting 2"},
        {"frame:setRect(5)", "invalid arguments in function 'lua_kite_SpriteFrame_setRect'"},
        {"frame:setTexture(frame)", "invalid arguments in function 'lua_kite_SpriteFrame_setTexture'"},
    });
}

// An animation frame pairs a sprite frame, which may be nil, with its delay units and a table of
// user info.
TEST_F(LuaActionBindingsTest, AnimationFrames)
{
    // setUserInfo replaces the table as a whole and does not merge: `last` was set at creation and
    // is nil afterwards, while `count` goes from 3 to 4.5. rawequal shows that getSpriteFrame
    // hands back the object the script already has, not a second box for it.
    expectValues({
        {"tolua.type(unit)", "kt.AnimationFrame"},
        {"rawequal(unit:getSpriteFrame(), frame)", "true"},
        {"double:getDelayUnits()", "2"},
        {"unit:clone():getDelayUnits() .. tolua.type(unit:clone())", "1kt.AnimationFrame"},
        {"kt.AnimationFrame:create(frame, 1, {}):setSpriteFrame(nil):getSpriteFrame()", "nil"},
        {"kt.AnimationFrame:create(nil, 3, {}):setDelayUnits(0.5):getDelayUnits()", "0.5"},
        {R"((function()
            local info = kt.AnimationFrame:create(frame, 1, {name = 'jump', count = 3, last = true})
                :setUserInfo({name = 'run', count = 4.5, loop = false}):getUserInfo()
            return info.name .. ' ' .. info.count .. ' ' .. tostring(info.loop) .. ' ' .. tostring(info.last)
        end)())",
         "run 4.5 false nil"},
    });
    // The user info is required at creation and must be a table; an empty one will do, as in
    // SetUp.
    expectErrors({
        {"unit:setUserInfo(5)", "invalid arguments in function 'lua_kite_AnimationFrame_setUserInfo'"},
        {"unit:setSpriteFrame(unit)", "invalid arguments in function 'lua_kite_AnimationFrame_setSpriteFrame'"},
        {"kt.AnimationFrame:create(frame, 1)",
         "kt.AnimationFrame:create has wrong number of arguments: 2, was expecting 3\n "},
        {"kt.AnimationFrame:create(frame, 1, 'info')", "invalid arguments in function 'lua_kite_AnimationFrame_create'"},
    });
}

TEST_F(LuaActionBindingsTest, Animations)
{
    // Loop counts are held to the range of an unsigned 32-bit number: -1 becomes 0 and 5e9 becomes
    // 4294967295. A nil sprite frame still adds a frame and its unit, hence 2 frames and 2 units.
    // The delay of 0.1 is compared and not printed, so the row does not depend on its exact
    // digits.
    expectValues({
        {"(function() local a = kt.Animation:create() return a:getLoops() .. ' ' .. a:getDelayPerUnit() .. ' ' .. #a:getFrames() end)()",
         "1 0 0"},
        {"(function() local a = kt.Animation:createWithSpriteFrames({frame, frame, frame, frame}) return a:getLoops() .. ' ' .. a:getDelayPerUnit() .. ' ' .. a:getDuration() end)()",
         "1 0 0"},
        {"kt.Animation:createWithSpriteFrames({frame, frame, frame, frame}, 0.25):getDuration()", "1"},
        {"kt.Animation:createWithSpriteFrames({frame}, 0.25, 3):getLoops()", "3"},
        // Elements that are no objects are skipped.
        {"#kt.Animation:createWithSpriteFrames({frame, 5, 'x', frame2}):getFrames()", "2"},
        {"(function() local a = kt.Animation:create({unit, double}, 0.5) return a:getLoops() .. ' ' .. a:getTotalDelayUnits() .. ' ' .. a:getDuration() end)()",
         "1 3 1.5"},
        {"kt.Animation:create({unit}, 0.5, 4):getLoops()", "4"},
        // The frames come back in order, as animation frames.
        {R"((function()
            local frames = kt.Animation:create({double, unit, double}, 1):getFrames()
            return #frames .. ' ' .. tolua.type(frames[1]) .. ' ' .. tostring(rawequal(frames[1], double) and rawequal(frames[2], unit) and rawequal(frames[3], double))
        end)())",
         "3 kt.AnimationFrame true"},
        // Replacing the frames keeps the total delay units, and so the duration.
        {R"((function()
            local a = kt.Animation:create({unit, double}, 0.5)
            a:setFrames({})
            local emptied = #a:getFrames() .. ' ' .. a:getDuration()
            a:setFrames({unit})
            return emptied .. ' ' .. #a:getFrames() .. ' ' .. a:getTotalDelayUnits()
        end)())",
         "0 1.5 1 3"},
        {"(function() local a = kt.Animation:create():addSpriteFrame(nil):addSpriteFrame(frame) return #a:getFrames() .. ' ' .. a:getTotalDelayUnits() .. ' ' .. tostring(a:getFrames()[1]:getSpriteFrame()) end)()",
         "2 2 nil"},
        {"(function() local a = kt.Animation:create():addSpriteFrameWithTexture(nil, {width = 4, height = 4}) return rectText(a:getFrames()[1]:getSpriteFrame():getRect()) end)()",
         "0 0 4 4"},
        {"kt.Animation:create():setLoops(-1):getLoops()", "0"},
        {"kt.Animation:create():setLoops(5e9):getLoops()", "4294967295"},
        {"kt.Animation:create():setDelayPerUnit(0.1):getDelayPerUnit() > 0.09", "true"},
        {"kt.Animation:create():setRestoreOriginalFrame(true):getRestoreOriginalFrame()", "true"},
        {"(function() local c = kt.Animation:create({unit, double}, 0.5, 2):clone() return tolua.type(c) .. ' ' .. #c:getFrames() .. ' ' .. c:getLoops() end)()",
         "kt.Animation 2 2"},
    });
    // Numbers and strings in a frame array are skipped, but an object of the wrong class is
    // refused: {frame, node} fails where {frame, 5, 'x', frame2} gives two frames. The two frame
    // types are not interchangeable either: create and setFrames want animation frames,
    // createWithSpriteFrames wants sprite frames.
    expectErrors({
        {"kt.Animation:create(1)", "kt.Animation:create has wrong number of arguments: 1, was expecting 0"},
        // Sprite frames where animation frames belong: no candidate fits.
        {"kt.Animation:create({frame}, 0.5)", "kt.Animation:create has wrong number of arguments: 2, was expecting 0"},
        {"kt.Animation:createWithSpriteFrames({frame, node})",
         "invalid arguments in function 'lua_kite_Animation_createWithSpriteFrames'"},
        {"kt.Animation:createWithSpriteFrames({unit})",
         "invalid arguments in function 'lua_kite_Animation_createWithSpriteFrames'"},
        {"kt.Animation:createWithSpriteFrames()",
         "kt.Animation:createWithSpriteFrames has wrong number of arguments: 0, was expecting 1\n "},
        {"kt.Animation:create():setFrames({frame})", "invalid arguments in function 'lua_kite_Animation_setFrames'"},
        {"kt.Animation:create():setFrames(7)", "invalid arguments in function 'lua_kite_Animation_setFrames'"},
        {"kt.Animation:create():setLoops('many')", "invalid arguments in function 'lua_kite_Animation_setLoops'"},
        {"kt.Animation:create():addSpriteFrameWithTexture(nil)",
         "kt.Animation:addSpriteFrameWithTexture has wrong number of arguments: 1, was expecting 2 \n"},
    });
}

// Checks the chain of ownership: the script retains only the animation, the animation keeps its
// animation frames, and those keep the sprite frames.
TEST_F(LuaActionBindingsTest, FramesLiveThroughTheAnimationThatTookThem)
{
    // The temporary vector of a call is gone when it returns: after the pool
    // is drained only the animation (retained here) keeps its frames.
    ASSERT_EQ("", lua.run(R"(
        kept = kt.Animation:createWithSpriteFrames({frame, frame2}, 0.5)
        kept:retain()
    )"));
    drainPool();
    // The counterpart to the checks below: `unit` was made in SetUp and taken by no animation, so
    // its null box proves that the drain destroyed what nobody held.
    EXPECT_EQ("true", lua.eval("boxIsNull(unit)"));
    EXPECT_EQ("2 true", lua.eval("#kept:getFrames() .. ' ' .. tostring(kept:getFrames()[1]:getSpriteFrame() ~= nil)"));
    // Reading the rect set in SetUp shows that the sprite frame still has its data, not merely a
    // box that is not nil.
    EXPECT_EQ("1 2 30 40", lua.eval("rectText(kept:getFrames()[1]:getSpriteFrame():getRect())"));
    // Gives back the retain above, so the animation and its frames do not outlive the test.
    ASSERT_EQ("", lua.run("kept:release()"));
}

} // namespace
} // namespace test
} // namespace kite
