// The script classes of the progress, tween and spline actions
// ("kt.ProgressTo" to "kt.CatmullRomBy"): what they do to their targets (read
// back natively), the spline's point arrays handed over as opaque objects,
// the refusal of updatePosition on an action that is not running, and the
// error texts (matched as the end of the message).

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/actions/interval/ActionTweenDelegate.h"
#include "kite/2d/actions/spline/CardinalSplineTo.h"
#include "kite/2d/actions/spline/CatmullRomBy.h"
#include "kite/2d/actions/spline/CatmullRomTo.h"
#include "kite/2d/Node.h"
#include "kite/2d/actions/spline/PointArray.h"
#include "kite/2d/draw/ProgressTimer.h"
#include "kite/2d/sprite/Sprite.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// A node that records what tweens hand it.
class TweenedNode : public Node, public ActionTweenDelegate
{
public:
    static TweenedNode* create()
    {
        auto* node = new TweenedNode();
        node->init();
        node->autorelease();
        return node;
    }

    void updateTweenAction(float value, const std::string& key) override
    {
        lastValue = value;
        lastKey = key;
        ++updates;
    }

    // The start values match nothing the test expects, so a tween that never reaches
    // updateTweenAction fails the checks instead of passing by chance.
    float lastValue = -1;
    std::string lastKey = "unset";
    int updates = 0;
};

class LuaProgressSplineBindingsTest : public LuaBindingFixtureOn<GLTestFixture>
{
protected:
    void SetUp() override
    {
        LuaBindingFixtureOn<GLTestFixture>::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so control comes
        // back here even after a failure. Without this check the lines below would use a Lua state
        // that may not be ready.
        if (HasFatalFailure())
            return;
        declareStandInClasses(lua.state(), {{"kt.PointArray", "kt.Ref"}});
        points = PointArray::create(3);
        points->addControlPoint(Vec2(0, 0));
        points->addControlPoint(Vec2(10, 0));
        points->addControlPoint(Vec2(10, 10));
        setGlobal("points", points, "kt.PointArray");
        // Both actions go in as CardinalSplineTo pointers. The SplineActions test reads catmullTo
        // back as that same type, so the cast here and the read there have to agree.
        setGlobal("catmullTo", static_cast<CardinalSplineTo*>(CatmullRomTo::create(1, points)), "kt.CatmullRomTo");
        setGlobal("catmullBy", static_cast<CardinalSplineTo*>(CatmullRomBy::create(1, points)), "kt.CatmullRomBy");
    }

    PointArray* points = nullptr;
};

TEST_F(LuaProgressSplineBindingsTest, ProgressAndTweenActions)
{
    ProgressTimer* timer = ProgressTimer::create(Sprite::create());
    ASSERT_NE(nullptr, timer);
    setGlobal("timer", static_cast<Node*>(timer), "kt.Node");
    TweenedNode* tweened = TweenedNode::create();
    // The script sees a plain kt.Node, yet the tween has to reach updateTweenAction, which the
    // node gets from its other base, ActionTweenDelegate.
    setGlobal("tweened", static_cast<Node*>(tweened), "kt.Node");

    // The scripts call update by hand, so its argument is the finished fraction of the action and
    // no time has to pass: from 10 to 90 at 0.5 gives 10 + 80 * 0.5 = 50. The rows share one
    // timer, and neighbours expect different percentages (50, 10, 50), so a row that moves nothing
    // is noticed.
    const struct
    {
        const char* run;
        float percentage;
    } progress[] = {
        {"local a = kt.ProgressTo:create(1, 50) a:startWithTarget(timer) a:update(1)", 50},
        {"local a = kt.ProgressFromTo:create(1, 10, 90) a:startWithTarget(timer) a:update(0)", 10},
        {"local a = kt.ProgressFromTo:create(1, 10, 90) a:startWithTarget(timer) a:update(0.5)", 50},
    };
    for (const auto& c : progress) {
        ASSERT_EQ("", lua.run(c.run)) << c.run;
        EXPECT_FLOAT_EQ(c.percentage, timer->getPercentage()) << c.run;
    }

    // A nil key is the empty key; the last update hands over exactly "to".
    ASSERT_EQ("", lua.run("local a = kt.ActionTween:create(1, nil, 2, 6) a:startWithTarget(tweened) a:update(1)"));
    EXPECT_EQ("", tweened->lastKey);
    EXPECT_EQ(6.0f, tweened->lastValue);
    ASSERT_EQ("", lua.run("local a = kt.ActionTween:create(1, 'zoom', 2, 6) a:startWithTarget(tweened) a:update(0.5)"));
    EXPECT_EQ("zoom", tweened->lastKey);
    // Halfway from 2 to 6 is 2 + 4 * 0.5 = 4. A float holds these values exactly, so plain
    // equality works.
    EXPECT_EQ(4.0f, tweened->lastValue);

    expectValues({
        {"tolua.type(kt.ProgressTo:create(1, 50))", "kt.ProgressTo"},
        {"tolua.type(kt.ProgressFromTo:create(1, 0, 100))", "kt.ProgressFromTo"},
        {"tolua.type(kt.ActionTween:create(1, 'k', 0, 1))", "kt.ActionTween"},
        {"kt.ActionTween:create(2, 'k', 0, 1):getDuration()", "2"},
    });
    // The counts leave out the class table that the colon passes, so create(1) counts as 1. Too
    // few arguments give the count text; the right number with a wrong type gives the invalid
    // arguments text. The count texts of these static calls end in a newline and then a space,
    // which matters because the end of the message is matched.
    expectErrors({
        {"kt.ProgressTo:create(1)", "kt.ProgressTo:create has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.ProgressTo:create(1, 'x')", "invalid arguments in function 'lua_kite_ProgressTo_create'"},
        {"kt.ProgressFromTo:create(1, 2)", "kt.ProgressFromTo:create has wrong number of arguments: 2, was expecting 3\n "},
        {"kt.ActionTween:create(1, 'k', 0)", "kt.ActionTween:create has wrong number of arguments: 3, was expecting 4\n "},
        {"kt.ActionTween:create(1, {}, 0, 1)", "invalid arguments in function 'lua_kite_ActionTween_create'"},
    });
}

TEST_F(LuaProgressSplineBindingsTest, SplineActions)
{
    ASSERT_EQ("", lua.run("spline = kt.CardinalSplineTo:new() node = kt.Node:create()"));
    // The rows depend on their order: spline starts without points, refuses nil, takes the array,
    // and only then is started on node. getPoints reads nil even after the successful init, so the
    // duration going from 0 to 2 is what shows that it took effect. In the position rows the x
    // expression moves the node before y reads it. For the "by" form, a start at 10 10 and a
    // position of 1 2 give 11 12.
    expectValues({
        {"tolua.type(spline)", "kt.CardinalSplineTo"},
        {"tolua.type(kt.CardinalSplineBy:new())", "kt.CardinalSplineBy"},
        {"spline:getPoints()", "nil"},
        {"spline:getDuration()", "0"},
        // Nil points leave the action as it was.
        {"spline:initWithDuration(2, nil, 0)", "false"},
        {"spline:getPoints()", "nil"},
        {"spline:initWithDuration(2, points, 0)", "true"},
        {"tostring(spline:getPoints()) .. ' ' .. spline:getDuration()", "nil 2"},
        // Started: the target is placed and the spline remembers the place.
        {"spline:startWithTarget(node) and pointText({x = spline:updatePosition({x = 1, y = 2}) and node:getPositionX(), "
         "y = node:getPositionY()})",
         "1 2"},
        {"spline:update(1) and pointText({x = node:getPositionX(), y = node:getPositionY()})", "10 10"},
        // The Catmull-Rom kinds have no new of their own: new is their bases',
        // which makes a cardinal spline; create is written by hand.
        {"tostring(rawget(kt.CatmullRomTo, 'new')) .. ' ' .. type(rawget(kt.CatmullRomBy, 'create'))", "nil function"},
        {"tolua.type(kt.CatmullRomTo:new())", "kt.CardinalSplineTo"},
        {"tolua.type(catmullTo) .. ' ' .. tolua.type(catmullBy)", "kt.CatmullRomTo kt.CatmullRomBy"},
        {"catmullTo:initWithDuration(3, nil)", "false"},
        {"catmullTo:initWithDuration(3, points) and catmullTo:getDuration()", "3"},
        {"catmullBy:initWithDuration(4, points)", "true"},
        // The "by" forms take the position relative to where the target started.
        {"(function() local n = kt.Node:create() n:setPosition(10, 10) catmullBy:startWithTarget(n) "
         "catmullBy:updatePosition({x = 1, y = 2}) return pointText({x = n:getPositionX(), y = n:getPositionY()}) end)()",
         "11 12"},
    });
    // The script's initWithDuration passed no tension, so the 0.5 has to come from the Catmull-Rom
    // action itself.
    EXPECT_FLOAT_EQ(0.5f, global<CardinalSplineTo>("catmullTo", "kt.CatmullRomTo")->getTension());

    // This action was set up and started before it was stopped, unlike the fresh one in the first
    // row below; updatePosition must refuse both.
    ASSERT_EQ("", lua.run("stopped = kt.CardinalSplineTo:new() stopped:initWithDuration(1, points, 0) "
                          "stopped:startWithTarget(kt.Node:create()) stopped:stop()"));
    // A cardinal spline's init takes a tension as its third argument and the Catmull-Rom one does
    // not, so two arguments are too few for the one and three too many for the other. Errors from
    // new repeat the class name where the method name would stand. The count texts here end in a
    // space and then a newline, the reverse of the static create calls.
    expectErrors({
        {"kt.CardinalSplineTo:new():updatePosition({x = 1, y = 2})",
         "invalid arguments in function 'lua_kite_CardinalSplineTo_updatePosition'"},
        {"stopped:updatePosition({x = 1, y = 2})", "invalid arguments in function 'lua_kite_CardinalSplineTo_updatePosition'"},
        {"spline:updatePosition(1)", "invalid arguments in function 'lua_kite_CardinalSplineTo_updatePosition'"},
        {"spline:updatePosition()", "kt.CardinalSplineTo:updatePosition has wrong number of arguments: 0, was expecting 1 \n"},
        {"spline:initWithDuration(2, node, 0)", "invalid arguments in function 'lua_kite_CardinalSplineTo_initWithDuration'"},
        {"spline:initWithDuration(2, points)",
         "kt.CardinalSplineTo:initWithDuration has wrong number of arguments: 2, was expecting 3 \n"},
        {"catmullTo:initWithDuration(2, points, 0)",
         "kt.CatmullRomTo:initWithDuration has wrong number of arguments: 3, was expecting 2 \n"},
        {"kt.CardinalSplineTo:new(1)",
         "kt.CardinalSplineTo:CardinalSplineTo has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.CardinalSplineBy:new(1)",
         "kt.CardinalSplineBy:CardinalSplineBy has wrong number of arguments: 1, was expecting 0 \n"},
    });
}

} // namespace
} // namespace test
} // namespace kite
