// The creators that take any number of arguments or an array of points: the
// sequence and spawn actions (from separate actions or one array, values of
// other kinds skipped), the spline and Bezier actions (run on a node of the
// running scene over fixed frames), the menus and menu items, the menu's grid
// layouts and the layer multiplexer; misuse raises the error texts (matched
// as the end of the message).

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

class LuaCreatorBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", lua.run(R"(
            function at(node) return string.format('%.0f %.0f', node:getPositionX(), node:getPositionY()) end
            function count(...) return select('#', ...) end
            a = kt.MoveBy:create(1, {x = 10, y = 0})
            b = kt.MoveBy:create(2, {x = 0, y = 10})
            c = kt.DelayTime:create(0.5)
            node = kt.Node:create()
        )"));
    }

    // Runs the scene: the nodes the script adds to the global scene run their
    // actions from the next scheduler step on.
    void runScene()
    {
        ASSERT_EQ("", lua.run("scene = kt.Scene:create() kt.Director:getInstance():runWithScene(scene)"));
        frames(1);
    }

    // Each step is one scheduler update of dt seconds; an action's first step
    // is its start, so after 1 + n steps it has run n * dt seconds.
    struct Step
    {
        int steps; // scheduler updates since the previous row
        std::vector<LuaValueCase> values;
    };
    void expectSteps(const std::vector<Step>& rows, float dt)
    {
        int total = 0;
        for (const Step& row : rows) {
            lua.stepFrames(row.steps, dt);
            total += row.steps;
            SCOPED_TRACE("after " + std::to_string(total) + " steps");
            expectValues(row.values);
        }
    }
};

TEST_F(LuaCreatorBindingsTest, SequenceAndSpawnTakeActionsAsArgumentsOrOneArray)
{
    expectValues({
        {"tolua.type(kt.Sequence:create(a, b, c)) .. ' ' .. kt.Sequence:create(a, b, c):getDuration()",
         "kt.Sequence 3.5"},
        {"kt.Sequence:create({a, b, c}):getDuration()", "3.5"},
        {"tolua.type(kt.Spawn:create(a, nil, b)) .. ' ' .. kt.Spawn:create(a, nil, b):getDuration()", "kt.Spawn 2"},
        {"kt.Spawn:create({c, a}):getDuration()", "1"},
        // One action is a list of one.
        {"tolua.type(kt.Sequence:create(a)) .. ' ' .. kt.Sequence:create(a):getDuration()", "kt.Sequence 1"},
        {"kt.Spawn:create({b}):getDuration()", "2"},
        // Values that are not actions are skipped, and the walk goes on.
        {"kt.Sequence:create(a, 5, node, {}, 'x', b):getDuration()", "3"},
        {"kt.Sequence:create({a, 'x', node, true, c}):getDuration()", "1.5"},
        {"kt.Spawn:create(a, nil, nil, nil, c):getDuration()", "1"},
        // A table among several arguments is no array of actions.
        {"kt.Sequence:create(a, {b, c}):getDuration()", "1"},
        // Nothing left: no action.
        {"tostring(kt.Sequence:create({}))", "nil"},
        {"tostring(kt.Sequence:create(nil))", "nil"},
        {"tostring(kt.Spawn:create('a', 1, node))", "nil"},
        {"tostring(kt.Spawn:create({node, 'b'}))", "nil"},
    });
    expectErrors({
        {"kt.Sequence:create()", "kt.Sequence:create has wrong number of arguments: 0, was expecting 1\n"},
        {"kt.Spawn:create()", "kt.Spawn:create has wrong number of arguments: 0, was expecting 1\n"},
    });
}

TEST_F(LuaCreatorBindingsTest, SequencesAndSpawnsRunTheirActionsOverFrames)
{
    runScene();
    // Two nodes run the same sequence, one made from arguments and one from
    // an array; a third runs a spawn of a move and a turn, and a fourth a
    // sequence whose first step is a spawn.
    ASSERT_EQ("", lua.run(R"(
        function node(x, y) local n = kt.Node:create() n:setPosition(x, y) scene:addChild(n) return n end
        function moves() return kt.MoveBy:create(1, {x = 60, y = 0}), kt.MoveBy:create(1, {x = 0, y = 60}) end
        listed = node(10, 10) listed:runAction(kt.Sequence:create(moves()))
        arrayed = node(10, 10) arrayed:runAction(kt.Sequence:create({moves()}))
        spawned = node(0, 0)
        spawned:runAction(kt.Spawn:create(kt.MoveBy:create(1, {x = 40, y = 0}), nil, kt.RotateBy:create(2, 90)))
        nested = node(0, 0)
        nested:runAction(kt.Sequence:create(kt.Spawn:create(moves()), kt.MoveTo:create(1, {x = 0, y = 0})))
        function turn(n) return string.format('%.1f', n:getRotation()) end
    )"));
    expectSteps({{1, {{"at(listed)", "10 10"}, {"at(spawned) .. ' ' .. turn(spawned)", "0 0 0.0"}}},
                 {2,
                  {{"at(listed) .. ' ' .. at(arrayed)", "40 10 40 10"},
                   {"at(spawned) .. ' ' .. turn(spawned)", "20 0 22.5"},
                   {"at(nested)", "30 30"}}},
                 {2,
                  {{"at(listed) .. ' ' .. at(arrayed)", "70 10 70 10"},
                   {"at(spawned) .. ' ' .. turn(spawned)", "40 0 45.0"},
                   {"at(nested)", "60 60"}}},
                 {2,
                  {{"at(listed) .. ' ' .. at(arrayed)", "70 40 70 40"},
                   {"at(spawned) .. ' ' .. turn(spawned)", "40 0 67.5"},
                   {"at(nested)", "30 30"}}},
                 {2,
                  {{"at(listed) .. ' ' .. at(arrayed)", "70 70 70 70"},
                   {"at(spawned) .. ' ' .. turn(spawned)", "40 0 90.0"},
                   {"at(nested)", "0 0"}}},
                 {2,
                  {{"at(listed) .. ' ' .. at(arrayed)", "70 70 70 70"},
                   {"at(spawned) .. ' ' .. turn(spawned)", "40 0 90.0"}}}},
                0.25f);
}

TEST_F(LuaCreatorBindingsTest, ALongListOfActionsRunsAndIsFreed)
{
    // Far more actions than a chain of pairs nested one by one could run or
    // free within the stack: a unit move a second, stepped to half way and
    // to the end, then dropped.
    runScene();
    ASSERT_EQ("", lua.run(R"(
        local moves = {}
        for i = 1, 100000 do moves[i] = kt.MoveBy:create(1, {x = 1, y = 0}) end
        long = kt.Sequence:create(moves)
        walker = kt.Node:create() scene:addChild(walker) walker:runAction(long)
        together = kt.Spawn:create(moves)
    )"));
    expectValues({{"long:getDuration() .. ' ' .. together:getDuration()", "100000 1"}});
    expectSteps({{1, {{"at(walker)", "0 0"}}}, {1, {{"at(walker)", "50000 0"}}}, {1, {{"at(walker)", "100000 0"}}}},
                50000.0f);
    ASSERT_EQ("", lua.run("walker:removeFromParent() walker, long, together = nil, nil, nil collectgarbage()"));
    drainPool();
}

TEST_F(LuaCreatorBindingsTest, SplineAndBezierActionsReadTheirPointTables)
{
    ASSERT_EQ("", lua.run(R"(
        path = {{x = 10, y = 10}, {x = 70, y = 10}, {x = 70, y = 70}}
        curve = {{x = 0, y = 60}, {x = 60, y = 60}, {x = 60, y = 0}}
    )"));
    expectValues({
        {"tolua.type(kt.CardinalSplineBy:create(2, path, 0.5)) .. ' ' .. "
         "kt.CardinalSplineBy:create(2, path, 0.5):getDuration()",
         "kt.CardinalSplineBy 2"},
        {"tolua.type(kt.CatmullRomBy:create(2, path))", "kt.CatmullRomBy"},
        {"tolua.type(kt.CatmullRomTo:create(2, path))", "kt.CatmullRomTo"},
        {"tolua.type(kt.CatmullRomTo:create(1, {{}}))", "kt.CatmullRomTo"},
        {"tolua.type(kt.BezierBy:create(1, curve)) .. ' ' .. kt.BezierBy:create(1, curve):getDuration()",
         "kt.BezierBy 1"},
        {"tolua.type(kt.BezierTo:create(1, curve))", "kt.BezierTo"},
        // Conversions that fail give no result at all.
        {"count(kt.CardinalSplineBy:create(2, path, 'tight'))", "0"},
        {"count(kt.CardinalSplineBy:create('long', path, 0.5))", "0"},
        {"count(kt.CatmullRomBy:create(2, 'path'))", "0"},
        {"count(kt.CatmullRomTo:create(2, {{x = 1, y = 1}, 'p'}))", "0"},
        {"count(kt.BezierBy:create(1, {{x = 0, y = 0}, {x = 1, y = 1}}))", "0"},
        {"count(kt.BezierTo:create(1, {}))", "0"},
        {"count(kt.BezierTo:create(1, {{}, {}, 5}))", "0"},
        {"count(kt.BezierBy:create(nil, curve))", "0"},
    });
    expectErrors({
        {"kt.CardinalSplineBy:create(2, path)", "kt.CardinalSplineBy:create has wrong number of arguments: 2, was expecting 3\n"},
        {"kt.CatmullRomBy:create(2)", "kt.CatmullRomBy:create has wrong number of arguments: 1, was expecting 2\n"},
        {"kt.CatmullRomTo:create(2, path, 1)", "kt.CatmullRomTo:create has wrong number of arguments: 3, was expecting 2\n"},
        {"kt.BezierBy:create(1)", "kt.BezierBy:create has wrong number of arguments: 1, was expecting 2\n"},
        {"kt.BezierTo:create(1, curve, 0)", "kt.BezierTo:create has wrong number of arguments: 3, was expecting 2\n"},
        // The count is right, but an empty path makes no spline.
        {"kt.CatmullRomTo:create(2, {})", "kt.CatmullRomTo:create has wrong number of arguments: 2, was expecting 2\n"},
        {"kt.CardinalSplineBy:create(2, {}, 0)", "kt.CardinalSplineBy:create has wrong number of arguments: 3, was expecting 3\n"},
    });
}

TEST_F(LuaCreatorBindingsTest, SplineAndBezierActionsRunAlongTheirPoints)
{
    runScene();
    // Each node starts at (10, 10). The splines pass their middle point half
    // way and end on the last; the Bezier paths (by offsets and to points,
    // the fourth point ignored) are the same curve.
    ASSERT_EQ("", lua.run(R"(
        function node(action) local n = kt.Node:create() n:setPosition(10, 10) scene:addChild(n) n:runAction(action) return n end
        offsets = {{x = 0, y = 0}, {x = 60, y = 0}, {x = 60, y = 60}}
        romTo = node(kt.CatmullRomTo:create(2, {{x = 10, y = 10}, {x = 70, y = 10}, {x = 70, y = 70}}))
        romBy = node(kt.CatmullRomBy:create(2, offsets))
        cardinal = node(kt.CardinalSplineBy:create(2, offsets, 1))
        bezierBy = node(kt.BezierBy:create(2, {{x = 0, y = 60}, {x = 60, y = 60}, {x = 60, y = 0}, {x = 99, y = 99}}))
        bezierTo = node(kt.BezierTo:create(2, {{x = 10, y = 70}, {x = 70, y = 70}, {x = 70, y = 10}}))
        function all() return table.concat({at(romTo), at(romBy), at(cardinal), at(bezierBy), at(bezierTo)}, ', ') end
    )"));
    expectSteps({{1, {{"all()", "10 10, 10 10, 10 10, 10 10, 10 10"}}},
                 {2, {{"at(bezierBy) .. ', ' .. at(bezierTo)", "19 44, 19 44"}}},
                 {2, {{"all()", "70 10, 70 10, 70 10, 40 55, 40 55"}}},
                 {4, {{"all()", "70 70, 70 70, 70 70, 70 10, 70 10"}}}},
                0.25f);
}

TEST_F(LuaCreatorBindingsTest, MenusAndMenuItems)
{
    ASSERT_EQ("", lua.run(R"(
        normal = kt.LayerColor:create({r = 0, g = 0, b = 0, a = 255}, 20, 20)
        pressed, off = kt.Node:create(), kt.Node:create()
        one = kt.MenuItemSprite:create(normal, pressed)
        two = kt.MenuItemSprite:create(kt.Node:create(), pressed, off)
        label = kt.Node:create()
    )"));
    expectValues({
        {"tolua.type(kt.Menu:create()) .. ' ' .. kt.Menu:create():getChildrenCount()", "kt.Menu 0"},
        {"kt.Menu:create(one, 'x', two):getChildrenCount()", "2"},
        {"(function() local p, q = kt.MenuItemFont:create('p'), kt.MenuItemFont:create('q') local m = kt.Menu:create(q, 7, p) return m:getChildren()[1] == q and m:getChildren()[2] == p end)()",
         "true"},
        {"kt.Menu:create(label, nil, {}):getChildrenCount()", "0"},
        {"tolua.type(one) .. ' ' .. sizeText(one:getContentSize())", "kt.MenuItemSprite 20 20"},
        {"one:getNormalImage() == normal and one:getSelectedImage() == pressed and one:getDisabledImage() == nil",
         "true"},
        {"two:getDisabledImage() == off", "true"},
        {"tolua.type(kt.MenuItemSprite:create(nil, nil))", "kt.MenuItemSprite"},
        {"(function() local item = kt.MenuItemLabel:create(label) return tolua.type(item) .. ' ' .. tostring(item:getLabel() == label) end)()",
         "kt.MenuItemLabel true"},
        {"tolua.type(kt.MenuItemFont:create('Play'))", "kt.MenuItemFont"},
        {"tolua.type(kt.MenuItemImage:create())", "kt.MenuItemImage"},
        {"tolua.type(kt.MenuItemImage:create('missing.png', 'missing.png'))", "kt.MenuItemImage"},
        {"tolua.type(kt.MenuItemImage:create('missing.png', 'missing.png', 'missing.png'))", "kt.MenuItemImage"},
        // Names and texts of another kind read as the empty string.
        {"tolua.type(kt.MenuItemImage:create({}, true, one))", "kt.MenuItemImage"},
        {"tolua.type(kt.MenuItemFont:create({}))", "kt.MenuItemFont"},
    });
    expectErrors({
        {"kt.Menu.create()", "create wrong number of arguments: -1, was expecting 0\n"},
        {"kt.MenuItemImage:create('normal.png')",
         "kt.MenuItemImage:create has wrong number of arguments: 1, was expecting 0\n"},
        {"kt.MenuItemImage:create('a', 'b', 'c', 'd')",
         "kt.MenuItemImage:create has wrong number of arguments: 4, was expecting 0\n"},
        {"kt.MenuItemLabel:create()", "kt.MenuItemLabel:create has wrong number of arguments: 0, was expecting 1\n"},
        {"kt.MenuItemLabel:create('Play')", "invalid arguments in function 'kt.MenuItemLabel:create'"},
        {"kt.MenuItemFont:create('a', 'b')", "kt.MenuItemFont:create has wrong number of arguments: 2, was expecting 1\n"},
        {"kt.MenuItemSprite:create(normal)", "kt.MenuItemSprite:create has wrong number of arguments: 1, was expecting 3\n"},
        {"kt.MenuItemSprite:create(normal, pressed, off, off)",
         "kt.MenuItemSprite:create has wrong number of arguments: 4, was expecting 3\n"},
        {"kt.MenuItemSprite:create(normal, 'pressed')", "invalid arguments in function 'kt.MenuItemSprite:create'"},
        {"kt.MenuItemSprite:create(normal, pressed, kt.MoveBy:create(1, {x = 0, y = 0}))",
         "invalid arguments in function 'kt.MenuItemSprite:create'"},
        {"kt.MenuItemToggle:create()", "kt.MenuItemToggle:create has wrong number of arguments: 0, was expecting 1\n"},
    });
}

TEST_F(LuaCreatorBindingsTest, ToggleTakesItsSubItemsInOrderAndShowsTheFirst)
{
    ASSERT_EQ("", lua.run(R"(
        on, off = kt.MenuItemFont:create('on'), kt.MenuItemFont:create('off')
        toggle = kt.MenuItemToggle:create(on, 'x', node, off)
    )"));
    expectValues({
        {"tolua.type(toggle) .. ' ' .. toggle:getSelectedIndex()", "kt.MenuItemToggle 0"},
        {"toggle:getSelectedItem() == on", "true"},
        {"toggle:setSelectedIndex(1) and toggle:getSelectedItem() == off", "true"},
        // Two sub-items: a third index is refused.
        {"errorOf(function() toggle:setSelectedIndex(2) end) ~= 'no error'", "true"},
        // Nothing to show: an empty toggle.
        {"(function() local t = kt.MenuItemToggle:create('x', nil) return tolua.type(t) .. ' ' .. tostring(t:getSelectedItem()) end)()",
         "kt.MenuItemToggle nil"},
    });
}

TEST_F(LuaCreatorBindingsTest, MenuGridLayoutsTakeTheirSizesAsArguments)
{
    // Four items of 20 x 20 in the 256 x 256 view; each layout gives the
    // items' positions, rounded.
    ASSERT_EQ("", lua.run(R"(
        function square() return kt.MenuItemSprite:create(kt.LayerColor:create({r = 0, g = 0, b = 0, a = 255}, 20, 20), nil) end
        items = {square(), square(), square(), square()}
        menu = kt.Menu:create(items[1], items[2], items[3], items[4])
        function layout() local t = {} for i, item in ipairs(items) do t[i] = at(item) end return table.concat(t, ', ') end
    )"));
    expectValues({
        // Rows of two, then of three and one; columns likewise; a number given
        // as text counts.
        {"count(menu:alignItemsInColumns(2, 2))", "0"},
        {"layout()", "-43 12, 43 12, -43 -13, 43 -13"},
        {"(function() menu:alignItemsInColumns(3, 1) return layout() end)()", "-64 12, 0 12, 64 12, 0 -13"},
        {"(function() menu:alignItemsInRows(2, 2) return layout() end)()", "-15 -83, -15 -113, 10 -83, 10 -113"},
        {"(function() menu:alignItemsInRows('1', 3) return layout() end)()", "-15 -108, 10 -58, 10 -88, 10 -118"},
    });
    expectErrors({
        {"menu:alignItemsInRows()", "'alignItemsInRows' has wrong number of arguments in "
                                    "tolua_kite_Menu_alignItemsInRows: 0, was expecting 1\n"},
        {"menu:alignItemsInColumns()", "'alignItemsInColumns' has wrong number of arguments in "
                                       "tolua_kite_Menu_alignItemsInColumns: 0, was expecting 1\n"},
        {"menu.alignItemsInRows(items[1], 2)", "invalid 'self' in function 'kt.Menu:alignItemsInRows'"},
        {"menu.alignItemsInColumns(nil, 2)", "invalid 'self' in function 'kt.Menu:alignItemsInColumns'"},
    });
}

TEST_F(LuaCreatorBindingsTest, LayerMultiplexTakesItsLayersAsArguments)
{
    ASSERT_EQ("", lua.run("first, second = kt.Layer:create(), kt.LayerColor:create()"));
    expectValues({
        {"(function() local m = kt.LayerMultiplex:create(first, second) return tolua.type(m) .. ' ' .. tostring(m:getChildren()[1] == first) end)()",
         "kt.LayerMultiplex true"},
        {"(function() local m = kt.LayerMultiplex:create(first, 'x', 3, nil, second) m:switchTo(1) return m:getChildren()[1] == second end)()",
         "true"},
        // A layer index past the two is refused by the switch.
        {"(function() local m = kt.LayerMultiplex:create(first, {}, second) return errorOf(function() m:switchTo(2) end) ~= 'no error' end)()",
         "true"},
        {"tostring(kt.LayerMultiplex:create('x', 5))", "nil"},
    });
    expectErrors({
        {"kt.LayerMultiplex:create()", "kt.LayerMultiplex:create has wrong number of arguments: 0, was expecting 1\n"},
        {"kt.LayerMultiplex:create(first, kt.Node:create())", "error in tolua_kite_LayerMultiplex_create \n"},
        {"kt.LayerMultiplex:create(kt.MoveBy:create(1, {x = 0, y = 0}))", "error in tolua_kite_LayerMultiplex_create \n"},
    });
}

} // namespace
} // namespace test
} // namespace kite
