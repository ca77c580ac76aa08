// The extension classes from Lua: control events reaching their handlers
// (a slider's value, several event bits at once, replaced and removed
// handlers), the overloads and misuse errors of the controls, controls made
// by "new" before their init, a table view driven by Lua count, size and
// cell handlers over 10,000 rows (cells recycled, a nil or foreign cell
// skipped, taps reported), a plain scroll view's handler, and the handler ids
// and adapters given back with their views.

#include "tests/scripting/lua/LuaBindingTestSupport.h"
#include "tests/ui/UITestKit.h"

#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// One picture serves wherever a test needs an image. SetUp pastes this path into Lua source
// between single quotes, so a test data folder with a quote or a backslash in its name would break
// that script.
const std::string kLuaExtensionImage = std::string(KITE_TEST_DATA_DIR) + "/ui/button-normal.png";

// Puts the Lua helpers on top of the UI fixture, so one test can run scripts, send touches and run
// frames against the same scene. Scripts find that scene in the global "scene" and the picture's
// path in "img".
class LuaExtensionBindingsTest : public LuaBindingFixtureOn<UITestFixture>
{
protected:
    void SetUp() override
    {
        // The base comes first because it prepares the Lua state and the scene used below. A
        // failed ASSERT leaves only the function it stands in, so the fatal-failure check is what
        // stops this method from going on with a half-made fixture.
        LuaBindingFixtureOn<UITestFixture>::SetUp();
        if (HasFatalFailure())
            return;
        // The runtime's order: the widgets' module before the extension one.
        ASSERT_EQ(1, register_ui_moudle(lua.state()));
        ASSERT_EQ(1, register_extension_module(lua.state()));
        setGlobal<Scene>("scene", scene, "kt.Scene");
        ASSERT_EQ("", lua.run("img = '" + kLuaExtensionImage + "'"));
    }
};

// Drives the slider in two ways, by setValue from the script and by a finger, and expects the same
// kind of report from both: the control under its own class, the event bit and the value already
// changed.
TEST_F(LuaExtensionBindingsTest, ASliderCallsItsHandlerWithItsValue)
{
    // The handler is registered after the range and the position are set, so calls caused by that
    // preparation cannot enter the list. The mask 256 is the single bit 8, and the handler
    // receives that same number as its event.
    ASSERT_EQ("", lua.run(R"(
        slider = kt.ControlSlider:create(img, img, img)
        slider:setMinimumValue(0)
        slider:setMaximumValue(10)
        slider:setAnchorPoint({x = 0, y = 0})
        slider:setPosition({x = 20, y = 100})
        scene:addChild(slider)
        calls = {}
        slider:registerControlEventHandler(function(control, event)
            calls[#calls + 1] = tolua.type(control) .. ' ' .. event .. ' ' .. control:getValue()
        end, 256)
        slider:setValue(4.5)
    )"));
    // No frame runs between setValue and this check, so the handler must have been called before
    // setValue returned, and exactly once. The type text also proves that the control arrives as a
    // slider and not as a plain kt.Control.
    EXPECT_EQ("1 kt.ControlSlider 256 4.5", lua.eval("#calls .. ' ' .. calls[1]"));

    // A finger on the slider's left end moves its value to the minimum.
    ASSERT_EQ("", lua.run("calls = {}"));
    // With its anchor at (0, 0) the slider's bottom edge lies at y = 100, so half its height is
    // added to reach the middle. A height of 40 would give 120.
    const float middle = 100 + std::stof(lua.eval("slider:getContentSize().height")) / 2;
    // The slider starts at x = 20, so x = 21 is one point inside its left edge.
    touches.began(Vec2(21, middle));
    touches.ended(Vec2(21, middle));
    // How many calls one touch makes is left open. What counts is that the last call carries the
    // value the slider ends with.
    EXPECT_EQ("true", lua.eval("#calls >= 1 and calls[#calls] == 'kt.ControlSlider 256 ' .. slider:getValue()"));
    // The touch is one point away from the edge, so the value need not be exactly 0. On the range
    // 0 to 10, anything below 1 shows that it moved down from 4.5.
    EXPECT_EQ("true", lua.eval("slider:getValue() < 1"));
}

// Follows one control through registering, replacing, removing and destruction. The recorded calls
// show which handler ran, and the handler count shows that no id stays behind.
TEST_F(LuaExtensionBindingsTest, SeveralEventBitsCallEachHandlerOncePerEvent)
{
    // Each recorded entry is the handler's name followed by the event number. A '?' is added when
    // the control passed in does not equal the one registered on, so a plain "f1" checks the
    // sender as well.
    ASSERT_EQ("", lua.run(R"(
        control = kt.Control:create()
        calls = {}
        function recorder(name) return function(c, e) calls[#calls + 1] = name .. e .. (c == control and '' or '?') end end
        base = nil
    )"));
    // Read after the helper script, so that the later counts measure only what registering on the
    // control adds.
    const int base = lua.handlerCount();
    // The mask 1 + 32 holds bits 0 and 5. Sending both calls the handler twice, with 1 and then
    // with 32, never once with 33. Sending 32 alone adds the third entry.
    ASSERT_EQ("", lua.run(R"(
        control:registerControlEventHandler(recorder('f'), 1 + 32)
        control:sendActionsForControlEvents(1 + 32)
        control:sendActionsForControlEvents(32)
    )"));
    EXPECT_EQ("f1 f32 f32", lua.eval("table.concat(calls, ' ')"));
    EXPECT_EQ(base + 2, lua.handlerCount()) << "one id a bit";

    // Replacing bit 0's handler leaves bit 5 with its own.
    ASSERT_EQ("", lua.run(R"(
        calls = {}
        control:registerControlEventHandler(recorder('g'), 1)
        control:sendActionsForControlEvents(1 + 32 + 512)
    )"));
    // Bit 0 now answers with g while bit 5 still answers with f. The 512 in the mask is bit 9,
    // beyond the bits that can carry a handler, so it adds no entry.
    EXPECT_EQ("g1 f32", lua.eval("table.concat(calls, ' ')"));
    // Two ids as before: the one that g replaced was given back and not left behind.
    EXPECT_EQ(base + 2, lua.handlerCount());

    // No bit from 0 to 8: nothing; several bits: each one removed.
    ASSERT_EQ("", lua.run(R"(
        calls = {}
        control:unregisterControlEventHandler(512)
        control:sendActionsForControlEvents(1)
        control:unregisterControlEventHandler(1 + 32)
        control:sendActionsForControlEvents(1 + 32)
    )"));
    // Removing 512 touched nothing, so the first send still reaches g. After 1 + 32 is removed,
    // the second send finds no handler and adds nothing to the list.
    EXPECT_EQ("g1", lua.eval("table.concat(calls, ' ')"));
    EXPECT_EQ(base, lua.handlerCount());

    // A value that is no function stores no handler and drops the earlier one.
    ASSERT_EQ("", lua.run(R"(
        calls = {}
        control:registerControlEventHandler(recorder('h'), 256)
        control:registerControlEventHandler(42, 256)
        control:sendActionsForControlEvents(256)
    )"));
    // Had the 42 been ignored, h would still be registered and the list would hold "h256".
    EXPECT_EQ("", lua.eval("table.concat(calls, ' ')"));
    EXPECT_EQ(base, lua.handlerCount());

    // A destroyed control gives its ids back.
    ASSERT_EQ("", lua.run("control:registerControlEventHandler(recorder('k'), 511) control = nil"));
    // The mask 511 sets bits 0 to 8, which makes nine ids for one function. Setting the Lua
    // variable to nil does not free them: they are still counted here and go only when the pool is
    // drained and the control destroyed.
    EXPECT_EQ(base + 9, lua.handlerCount());
    drainPool();
    EXPECT_EQ(base, lua.handlerCount());
}

// Checks how the bindings choose between overloads by the number and the types of the arguments,
// and the exact text a script gets when no overload fits.
TEST_F(LuaExtensionBindingsTest, ControlOverloadsAndMisuseRaiseTheirErrors)
{
    ASSERT_EQ("", lua.run(R"(
        sprite = kt.Sprite:create(img)
        control = kt.Control:create()
        button = kt.ControlButton:create()
        switch = kt.ControlSwitch:create(kt.Sprite:create(img), kt.Sprite:create(img), kt.Sprite:create(img), kt.Sprite:create(img))
    )"));
    // Some rows lean on earlier ones. The switch reads false because setOn(false, false) ran last
    // in the row before, and the control is in state 4 because it was disabled first, while a
    // fresh one is in state 1. State 77 was given no title, so the title set for state 1 is
    // returned. A missing picture makes create return nil and raises no error.
    expectValues({
        {"tolua.type(kt.ControlSlider:create(kt.Sprite:create(img), kt.Sprite:create(img), kt.Sprite:create(img)))", "kt.ControlSlider"},
        {"tolua.type(kt.ControlSlider:create(img, img, img, img))", "kt.ControlSlider"},
        {"tolua.type(kt.ControlButton:create('ok', 'Arial', 12))", "kt.ControlButton"},
        {"tolua.type(kt.ControlButton:create(kt.Node:create(), ktui.Scale9Sprite:create(img)))", "kt.ControlButton"},
        {"tolua.type(kt.ControlButton:create(ktui.Scale9Sprite:create(img)))", "kt.ControlButton"},
        {"switch:setOn(true) == switch and switch:setOn(false, false) == switch", "true"},
        {"switch:isOn()", "false"},
        {"control:setEnabled(false):setSelected(true) == control", "true"},
        {"control:getState()", "4"},
        {"kt.Control:create():getState()", "1"},
        {"button:setTitleForState('hi', 1):getTitleForState(1)", "hi"},
        {"button:getTitleForState(77)", "hi"},
        {"tolua.type(kt.ControlStepper:create(kt.Sprite:create(img), kt.Sprite:create(img)))", "kt.ControlStepper"},
        {"tolua.type(kt.ControlPotentiometer:create(img, img, img))", "kt.ControlPotentiometer"},
        {"kt.ControlSlider:create('missing.png', img, img)", "nil"},
    });
    // The texts are compared with their trailing spaces and line ends, so these must be kept when
    // a message is edited. Mixing a path with sprites fits no overload, and the message then
    // speaks of the argument count although three arguments can be right. Calling create with a
    // dot passes no class table; the count leaves out that first slot, so it comes to 0 - 1 = -1.
    expectErrors({
        {"kt.ControlSlider:create(img, sprite, sprite)", "kt.ControlSlider:create has wrong number of arguments: 3, was expecting 4"},
        {"kt.ControlButton:create('a', 'b')", "kt.ControlButton:create has wrong number of arguments: 2, was expecting 3"},
        {"switch:setOn(true, true, true)", "kt.ControlSwitch:setOn has wrong number of arguments: 3, was expecting 2 \n"},
        {"kt.ControlSwitch:create(sprite)", "kt.ControlSwitch:create has wrong number of arguments: 1, was expecting 6"},
        {"kt.Control.create()", "kt.Control:create has wrong number of arguments: -1, was expecting 0\n "},
        {"control:setEnabled('x')", "invalid arguments in function 'lua_kite_extension_Control_setEnabled'"},
        {"control:isTouchInside(nil)", "invalid arguments in function 'lua_kite_extension_Control_isTouchInside'"},
        {"kt.ControlSlider:new():locationFromTouch(nil)", "invalid arguments in function 'lua_kite_extension_ControlSlider_locationFromTouch'"},
        {"control.isEnabled(sprite)", "invalid self in function 'kt.Control:isEnabled'"},
        {"control:registerControlEventHandler(print)",
         "kt.Control:registerControlEventHandler function of Control has wrong number of arguments: 1, was expecting 2\n"},
        {"control:unregisterControlEventHandler()",
         "kt.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was expecting 1\n"},
        {"kt.Control.registerControlEventHandler(sprite, print, 1)", "invalid self in function 'kt.Control:registerControlEventHandler'"},
    });
}

// Controls made by "new" have run their constructor only: their getters and
// setters work, and a script that skips init does not reach missing sprites.
TEST_F(LuaExtensionBindingsTest, ControlsMadeByNewAreUsableBeforeInit)
{
    // The loop sends state changes, a layout request and all nine event bits (511) to controls
    // that have no sprites yet. Only the slider is initialised, and only after it has been added
    // to the scene.
    ASSERT_EQ("", lua.run(R"(
        s = kt.ControlSlider:new()
        s:setMinimumValue(0) s:setMaximumValue(5) s:setValue(2)
        st = kt.ControlStepper:new()
        st:setMinimumValue(0) st:setMaximumValue(5) st:setValue(3) st:setStepValue(1)
        p = kt.ControlPotentiometer:new()
        p:setValue(0.5)
        sw = kt.ControlSwitch:new()
        sw:setOn(true)
        h = kt.ControlHuePicker:new()
        h:setHue(90) h:setHuePercentage(0.5)
        sb = kt.ControlSaturationBrightnessPicker:new()
        c = kt.ControlColourPicker:new()
        for _, control in ipairs({s, st, p, sw, h, sb, c}) do
            control:setEnabled(false) control:setEnabled(true) control:setSelected(true) control:setHighlighted(true)
            control:needsLayout()
            control:sendActionsForControlEvents(511)
        end
        scene:addChild(s) scene:addChild(st) scene:addChild(p) scene:addChild(sw) scene:addChild(h) scene:addChild(sb) scene:addChild(c)
        s:initWithSprites(kt.Sprite:create(img), kt.Sprite:create(img), kt.Sprite:create(img))
    )"));
    // Takes the scene through two frames while most of its controls are still without their parts,
    // and the tap then offers them a touch in the same condition.
    frames(2);
    touches.tap(Vec2(1, 1));
    // Only the type of the slider's value is checked, because initWithSprites ran after
    // setValue(2). The potentiometer was given no maximum, and its 0.5 reads back as 0.
    expectValues({
        {"type(s:getValue())", "number"},
        {"st:getValue()", "3"},
        {"p:getValue()", "0"},
        {"sw:isOn()", "true"},
        {"tolua.type(s:getThumbSprite())", "kt.Sprite"},
    });
}

// A table of 10,000 rows, 40 high and 100 wide, on a 100 x 200 view.
const char* kLuaExtensionTable = R"(
    made, fetched, seen, recycled = 0, 0, {}, 0
    tv = kt.TableView:create({width = 100, height = 200})
    tv:setDelegate()
    tv:registerScriptHandler(function(t) return 10000 end, 8)
    tv:registerScriptHandler(function(t, i) return 40, 100 end, 6)
    tv:registerScriptHandler(function(t, i)
        fetched = fetched + 1
        seen[i] = true
        local cell = t:dequeueCell()
        if not cell then cell = kt.TableViewCell:new() made = made + 1 end
        return cell
    end, 7)
    tv:registerScriptHandler(function(t, cell) recycled = recycled + 1 end, 5)
    scene:addChild(tv)
)";

// Scrolls through the whole table and counts how often each handler is asked. The counts prove
// that a handful of cells serves all the rows and that no row is fetched twice.
TEST_F(LuaExtensionBindingsTest, ATableViewScrollsTenThousandRowsFromLuaHandlers)
{
    // A table without Lua handlers has no cell to give and must answer nil, not fail.
    expectValues({
        {"kt.TableView:create({width = 100, height = 200}):cellAtIndex(0)", "nil"},
    });
    // The script never calls setDataSource: a view made by create already asks the registered
    // handlers.
    ASSERT_EQ("", lua.run(kLuaExtensionTable));
    ASSERT_EQ("", lua.run("tv:reloadData()"));
    // 10,000 rows of 40 make a container 400,000 high. Row 0 lies at the container's bottom and
    // row 9999 at its top, and reloadData leaves the top in view, so the last row has a cell and
    // the first has none.
    expectValues({
        // The first result is the height, the second the width.
        {"sizeText(tv:getContainer():getContentSize())", "100 400000"},
        {"tolua.type(tv:cellAtIndex(9999)) .. ' ' .. tv:cellAtIndex(9999):getIdx()", "kt.TableViewCell 9999"},
        {"tv:cellAtIndex(0)", "nil"},
    });
    // Through the whole list, 120 points a step.
    ASSERT_EQ("", lua.run(R"(
        local low = tv:minContainerOffset().y
        local y = low
        while y < 0 do
            tv:setContentOffset({x = 0, y = y})
            y = y + 120
        end
        tv:setContentOffset({x = 0, y = 0})
        rows = 0
        for _ in pairs(seen) do rows = rows + 1 end
        shown = tv:getContainer():getChildrenCount()
    )"));
    // A view 200 high touches at most six rows of 40, so the limits of 7 and 8 leave a little room
    // and still fail if cells are not reused. The lowest offset is 200 - 400,000 = -399,800, and
    // steps of 120 end at -80, which shows rows 2 to 6. The extra move to 0 brings in rows 0 and
    // 1, without which the row count would stop at 9,998. Cells still in view are not recycled,
    // hence 9,990.
    expectValues({
        {"rows", "10000"},
        {"fetched", "10000"},
        {"made <= 8", "true"},
        {"shown <= 7", "true"},
        {"recycled >= 9990", "true"},
        {"tv:cellAtIndex(0):getIdx()", "0"},
        {"tv:cellAtIndex(9999)", "nil"},
    });
    frames(1);
}

TEST_F(LuaExtensionBindingsTest, ACellHandlerGivingNoCellLeavesItsRowEmpty)
{
    ASSERT_EQ("", lua.run(kLuaExtensionTable));
    // Registering again for 7 replaces the shared script's cell handler. Rows 1 to 5 get, in turn,
    // nil, a string, a number, a plain node and a sprite, and none of these is a table cell. Every
    // sixth row gets a real one.
    ASSERT_EQ("", lua.run(R"(
        others = {nil, 'cell', 42, kt.Node:create(), kt.Sprite:create(img)}
        tv:registerScriptHandler(function(t, i)
            if i % 6 == 0 then return kt.TableViewCell:create() end
            return others[i % 6]
        end, 7)
        tv:reloadData()
        tv:setContentOffset({x = 0, y = 0})
        withCell = {}
        for i = 0, 5 do withCell[#withCell + 1] = tostring(tv:cellAtIndex(i) ~= nil) end
    )"));
    // At offset 0 the view covers rows 0 to 4, with row 5 starting at its upper edge. Row 0 keeps
    // its cell, so a bad answer for one row does not cost its neighbour anything.
    EXPECT_EQ("true false false false false false", lua.eval("table.concat(withCell, ' ')"));
    // An error in the handler gives no cell either, and is reported.
    ASSERT_EQ("", lua.run(R"(
        tv:registerScriptHandler(function(t, i) error('no rows today') end, 7)
        tv:reloadData()
        tv:setContentOffset({x = 0, y = 0})
    )"));
    // The script above returned no error, so the one raised in the handler ended at the call into
    // Lua and did not pass through reloadData or setContentOffset.
    EXPECT_EQ("nil", lua.eval("tv:cellAtIndex(0)"));
    frames(1);
}

// Checks the order and the arguments of the touch and scroll reports, then the messages for misuse
// of the view's own methods and of those it takes from the scroll view.
TEST_F(LuaExtensionBindingsTest, TableTouchesAndScrollsReachTheirHandlers)
{
    ASSERT_EQ("", lua.run(kLuaExtensionTable));
    // In the scroll handler, select('#', ...) counts what was passed, and the extra brackets
    // around the dots keep only the first value, so tolua.type looks at that one alone.
    ASSERT_EQ("", lua.run(R"(
        events = {}
        tv:registerScriptHandler(function(t, c) events[#events + 1] = 'touched ' .. c:getIdx() .. (t == tv and '' or '?') end, 2)
        tv:registerScriptHandler(function(t, c) events[#events + 1] = 'highlight ' .. c:getIdx() end, 3)
        tv:registerScriptHandler(function(t, c) events[#events + 1] = 'unhighlight ' .. c:getIdx() end, 4)
        tv:registerScriptHandler(function(...) scrolled = select('#', ...) .. ' ' .. tolua.type((...)) end, 0)
        tv:reloadData()
        tv:setContentOffset({x = 0, y = 0})
    )"));
    frames(1);
    // The view sits at the origin with offset 0, so row 0 spans y = 0 to 40 and this tap hits its
    // middle.
    touches.tap(Vec2(50, 20));
    // A tap highlights the cell, removes the highlight and only then reports the touch. The scroll
    // handler gets the view and nothing more.
    expectValues({
        {"table.concat(events, ', ')", "highlight 0, unhighlight 0, touched 0"},
        {"scrolled", "1 kt.TableView"},
    });
    // For setZoomScale a wrong type is reported through the argument count, which gives the odd
    // "1, was expecting 1". The message names kt.ScrollView although it was called on a table.
    expectErrors({
        {"tv:unregisterScriptHandler()", "kt.TableView:unregisterScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"tv:registerScriptHandler(print)", "kt.TableView:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n"},
        {"tv:setDataSource(1)", "'setDataSource' function of TableView wrong number of arguments: 1, was expecting 0\n"},
        {"tv:setDelegate(1)", "'setDelegate' function of TableView wrong number of arguments: 1, was expecting 0\n"},
        {"kt.TableView:create()", "'create' function of TableView wrong number of arguments: 0, was expecting 1\n"},
        {"kt.TableView.reloadData(kt.Node:create())", "invalid self in function 'kt.TableView:reloadData'"},
        {"tv:updateCellAtIndex('x')", "invalid arguments in function 'lua_kite_extension_TableView_updateCellAtIndex'"},
        {"tv:setZoomScale('x')", "kt.ScrollView:setZoomScale has wrong number of arguments: 1, was expecting 1 \n"},
        {"kt.ScrollView:create(1, 2, 3)", "kt.ScrollView:create has wrong number of arguments: 3, was expecting 1"},
        // Views made by "new" take only their init methods until they have a container.
        {"kt.ScrollView:new():getContentOffset()", "invalid self in function 'kt.ScrollView:getContentOffset'"},
        {"kt.TableView:new():reloadData()", "invalid self in function 'kt.TableView:reloadData'"},
    });
    // The same calls work once an init method has run. The second case wraps its statements in a
    // function so that they fit into one expression; its data source has no handlers, so the table
    // stays empty and has no cell 0.
    expectValues({
        {"kt.ScrollView:new():init()", "true"},
        {"(function() local v = kt.TableView:new() v:setDataSource() v:initWithViewSize({width = 10, height = 20}) "
         "v:reloadData() return sizeText(v:getViewSize()) .. ' ' .. tostring(v:cellAtIndex(0)) end)()",
         "10 20 nil"},
    });
}

// Follows the handler ids of a table and of a scroll view from registering to destruction,
// including the case where a script replaces the object that keeps the adapters alive.
TEST_F(LuaExtensionBindingsTest, AdaptersAndHandlerIdsGoWithTheirViews)
{
    const int base = lua.handlerCount();
    ASSERT_EQ("", lua.run(kLuaExtensionTable));
    // Setting the data source twice must not lose the handlers already registered: the reload
    // still asks the count handler and the new size handler.
    ASSERT_EQ("", lua.run(R"(
        tv:reloadData()
        tv:setDataSource()
        tv:setDataSource()
        tv:registerScriptHandler(function(t, i) return 20, 100 end, 6)
        tv:reloadData()
        count = tv:getContainer():getContentSize().height
    )"));
    // 10,000 rows of the new height 20.
    EXPECT_EQ("200000", lua.eval("count"));
    // The shared script registers four handlers, for 8, 6, 7 and 5. The second registration for 6
    // took the place of the first, so the count does not reach five.
    EXPECT_EQ(base + 4, lua.handlerCount());

    // A user object replaced by a script takes the adapters with it: the view
    // asks nobody any more.
    ASSERT_EQ("", lua.run("tv:setUserObject(kt.Node:create())"));
    // The replaced user object may still be held by the pool. Draining it first makes the reload
    // below run with the adapters really gone.
    drainPool();
    ASSERT_EQ("", lua.run(R"(
        tv:reloadData()
        tv:setContentOffset({x = 0, y = -100})
        none = tv:getContainer():getContentSize().height
    )"));
    EXPECT_EQ("0", lua.eval("none"));

    // A plain scroll view's handler gets one empty text.
    ASSERT_EQ("", lua.run(R"(
        sv = kt.ScrollView:create({width = 50, height = 50})
        sv:setDelegate()
        sv:setDelegate()
        sv:registerScriptHandler(function(...) svArgs = select('#', ...) .. ' [' .. tostring((...)) .. ']' end, 0)
        sv:setContentOffset({x = -1, y = 0})
        scene:addChild(sv)
    )"));
    // Given a container that already has a parent, ScrollView's create returns nil while
    // TableView's returns no value at all, which is why the second row counts results. In the last
    // row neither the scene, which holds sv, nor sv itself takes the place of the old container.
    expectValues({
        {"svArgs", "1 []"},
        // A container is the view's own child: a node that hangs elsewhere is refused.
        {"kt.ScrollView:create({width = 10, height = 10}, sv)", "nil"},
        {"select('#', kt.TableView:create({width = 10, height = 10}, sv))", "0"},
        {"(function() local c = sv:getContainer() sv:setContainer(scene) sv:setContainer(sv) return sv:getContainer() == c end)()",
         "true"},
    });
    expectErrors({
        {"sv:unregisterScriptHandler()", "kt.ScrollView:unregisterScriptHandler function of ScrollView  has wrong number of arguments: 0, was expecting 1\n"},
        {"sv:registerScriptHandler()", "kt.ScrollView:registerScriptHandler function of ScrollView has wrong number of arguments: 0, was expecting 2\n"},
        {"sv:setDelegate(1)", "'setDelegate' function of ScrollView wrong number of arguments: 1, was expecting 0\n"},
    });

    // Both views must lose their parent and their Lua variable, and the pool must be drained,
    // before their handlers can be counted as gone.
    ASSERT_EQ("", lua.run("tv:removeFromParent() sv:removeFromParent() tv, sv = nil, nil"));
    drainPool();
    EXPECT_EQ(base, lua.handlerCount());
}

} // namespace
} // namespace test
} // namespace kite
