// Module "ktui", the hand-written listeners: Lua functions hear every widget
// event (touches before clicks, sliders, text fields, scroll, list and page
// views) and focus changes with the sender and the event number; a listener
// registered again frees the function it replaces, and a destroyed widget
// frees all of its functions; layout margins cross as tables.

#include "tests/scripting/lua/LuaSceneBindingFixture.h"
#include "tests/ui/UITestKit.h"

#include "kite/base/IMEDispatcher.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"
#include "kite/ui/UIButton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kite {
namespace test {
namespace {

// Ends with a slash because the scripts append bare file names to it, as in dataDir ..
// 'button-normal.png'.
const std::string kUiEventData = std::string(KITE_TEST_DATA_DIR) + "/ui/";

// Gives each test a running scene, the ktui module and a Lua log. Listeners append one text per
// event to the global table heard, and heardText() joins the texts with commas and empties the
// table, so an expectation covers only what came in since the previous read. An event a test did
// not expect therefore shows up in its next read.
class LuaUIEventBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        lua_State* L = lua.state();
        ASSERT_EQ(1, register_ui_moudle(L));
        lua_pushstring(L, kUiEventData.c_str());
        lua_setglobal(L, "dataDir");
        // Frames of exactly 1/60 s, so that glides and page turns end.
        Director::getInstance()->setFrameClock(&clock);
        // What the listeners heard, one text an event, and a scene to show
        // the widgets in.
        ASSERT_EQ("", lua.run(R"(
            heard = {}
            function hear(text) heard[#heard + 1] = text end
            function heardText() local t = table.concat(heard, ',') heard = {} return t end
            function marginText(m) return m.left .. ' ' .. m.top .. ' ' .. m.right .. ' ' .. m.bottom end
            function listener(name) return function(sender, event) hear(name .. ' ' .. tolua.type(sender) .. ' ' .. tostring(event)) end end
            scene = kt.Scene:create()
            kt.Director:getInstance():runWithScene(scene)
        )"));
        // This is the fixture's own frames(), so the clock is already ticking when the test body
        // starts to add widgets.
        frames(1);
    }

    void TearDown() override
    {
        // The clock is a member of this fixture while the director is a singleton, so the pointer
        // has to be taken back before the fixture is destroyed.
        Director::getInstance()->setFrameClock(nullptr);
        LuaSceneBindingFixture::TearDown();
    }

    // Hides the base class's frames(). Each round advances the clock by one tick and then asks the
    // base for exactly one frame; handing the whole count to the base would run all the frames on
    // the same tick.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.ticks += 1;
            LuaSceneBindingFixture::frames(1);
        }
    }

    // Frames until the listeners heard something, at most a second of them.
    std::string heardWithin(int maxFrames = 60)
    {
        // The log is checked before each frame, so an event that is already noted costs no frame.
        // After 60 silent frames the loop gives up and the result is an empty string, which fails
        // the caller's comparison instead of hanging the test.
        for (int i = 0; i < maxFrames && lua.eval("#heard") == "0"; ++i)
            frames(1);
        // Reading empties the log, so the next call waits for a new event and does not return this
        // one again.
        return lua.eval("heardText()");
    }

    UIFrameClock clock;
};

// The numbers show the order: 0 for the touch beginning, 1 for a move, 2 for an end on the button
// and 3 for an end outside it. The click follows the 2 and does not come after a 3.
TEST_F(LuaUIEventBindingsTest, TouchesComeBeforeTheClickAndATouchEndingOutsideIsCancelled)
{
    // The setters return the widget, so the chain's result can be stored in button. The click
    // listener uses rawequal to prove that the sender is the very userdata the script holds, not a
    // second wrapper around the same widget.
    ASSERT_EQ("", lua.run(R"(
        button = ktui.Button:create(dataDir .. 'button-normal.png'):setTouchEnabled(true):setPosition({x = 40, y = 40})
        button:addTouchEventListener(listener('touch'))
        button:addClickEventListener(function(sender) hear('click ' .. tostring(rawequal(sender, button))) end)
        scene:addChild(button)
    )"));
    frames(1);
    UITouchInjector touches;
    touches.began(Vec2(40, 40));
    touches.moved(Vec2(42, 40));
    touches.ended(Vec2(42, 40));
    EXPECT_EQ("touch ktui.Button 0,touch ktui.Button 1,touch ktui.Button 2,click true", lua.eval("heardText()"));
    touches.began(Vec2(40, 40));
    // The button sits around (40, 40), so (200, 200) lies well outside it. The move is still
    // reported as 1, and only the release there turns the end into a 3.
    touches.moved(Vec2(200, 200));
    touches.ended(Vec2(200, 200));
    EXPECT_EQ("touch ktui.Button 0,touch ktui.Button 1,touch ktui.Button 3", lua.eval("heardText()"));

    // A value that is no function silences the listener.
    ASSERT_EQ("", lua.run("button:addTouchEventListener(nil) button:addClickEventListener(false)"));
    // The same spot gave touches and a click before, so an empty log shows that nil silenced the
    // touch listener and false the click listener.
    touches.tap(Vec2(40, 40));
    EXPECT_EQ("", lua.eval("heardText()"));
}

TEST_F(LuaUIEventBindingsTest, SlidersAndTextFieldsReportTheirEvents)
{
    ASSERT_EQ("", lua.run(R"(
        slider = ktui.Slider:create(dataDir .. 'slider-bar.png', dataDir .. 'slider-ball-normal.png')
            :setTouchEnabled(true):setPosition({x = 128, y = 40})
        slider:addEventListener(function(sender, event) hear('slider ' .. tolua.type(sender) .. ' ' .. event .. ' ' .. sender:getPercent()) end)
        field = ktui.TextField:create('name', 'Thonburi', 16):setPosition({x = 128, y = 160})
        field:addEventListener(listener('field'))
        scene:addChild(slider)
        scene:addChild(field)
    )"));
    frames(1);
    // The ball sits at the bar's left end; a drag from it to the middle.
    const float left = 128 - std::stof(lua.eval("slider:getContentSize().width")) / 2;
    UITouchInjector touches;
    // One unit inside the bar's left end, so that the touch lands on the slider while the
    // percentage still reads 0.
    touches.began(Vec2(left + 1, 40));
    touches.moved(Vec2(128, 40));
    touches.ended(Vec2(128, 40));
    // The first entry carries 0 percent and the second 50, for the bar's centre at x = 128. The
    // release at the same point adds no third entry.
    EXPECT_EQ("slider ktui.Slider 0 0,slider ktui.Slider 0 50", lua.eval("heardText()"));

    // The field has to be attached first, because the text sent through the dispatcher below goes
    // to the attached field. The steps then give 0 for attaching, 2 for inserting, 3 for deleting
    // and 1 for detaching, each read before the next is caused.
    ASSERT_EQ("", lua.run("field:attachWithIME()"));
    EXPECT_EQ("field ktui.TextField 0", heardWithin());
    IMEDispatcher::sharedDispatcher()->dispatchInsertText("ab", 2);
    EXPECT_EQ("field ktui.TextField 2", heardWithin());
    // Takes one character off the "ab" inserted above, which leaves the "a" checked below.
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    EXPECT_EQ("field ktui.TextField 3", heardWithin());
    EXPECT_EQ("a", lua.eval("field:getString()"));
    // A point far from the field at (128, 160); touching elsewhere ends the editing.
    touches.tap(Vec2(5, 250));
    EXPECT_EQ("field ktui.TextField 1", heardWithin());
}

TEST_F(LuaUIEventBindingsTest, ScrollListAndPageViewsReportTheirEvents)
{
    // Four rows of 30 add up to 120 in a list 100 high, which leaves 20 to scroll. With bouncing
    // off, a longer drag stops at the end. The two listeners write to different places: the list
    // events go to heard, the scroll events to the string scrolled, which heardText() does not
    // clear.
    ASSERT_EQ("", lua.run(R"(
        list = ktui.ListView:create():setDirection(1):setContentSize({width = 200, height = 100})
            :setAnchorPoint({x = 0, y = 0}):setPosition({x = 0, y = 0}):setBounceEnabled(false)
        for i = 1, 4 do
            list:pushBackCustomItem(ktui.Layout:create():setTouchEnabled(true):setContentSize({width = 200, height = 30}))
        end
        list:addEventListener(listener('list'))
        list:addScrollViewEventListener(function(sender, event) scrolled = (scrolled or '') .. event end)
        scene:addChild(list)
    )"));
    // The tap below picks a row by its position, so the rows have to be laid out by then.
    frames(2);
    UITouchInjector touches;
    // The first row fills y 70 to 100 at the top of the list, so y = 85 hits its middle and the
    // selected index becomes 0.
    touches.tap(Vec2(100, 85));
    EXPECT_EQ("list ktui.ListView 0,list ktui.ListView 1", lua.eval("heardText()"));
    EXPECT_EQ("0", lua.eval("list:getCurSelectedIndex()"));
    // A drag up scrolls: the list hears the start of a selection, the scroll
    // listener the scrolling and, at the far end, the bottom reached.
    touches.began(Vec2(100, 20));
    touches.moved(Vec2(100, 30));
    // The whole drag covers 75, far more than the 20 there is to scroll, so the bottom is surely
    // reached.
    touches.moved(Vec2(100, 95));
    touches.ended(Vec2(100, 95));
    // There is no 1 after the 0: a touch that turned into a scroll does not end in a selection.
    EXPECT_EQ("list ktui.ListView 0", lua.eval("heardText()"));
    // The string holds one digit per scroll event since the list was made. A leading 4 shows that
    // the earlier tap sent the scroll listener nothing, and a 1 anywhere stands for the bottom:
    // '441' would pass, '14' would not.
    EXPECT_EQ("true", lua.eval("scrolled:sub(1, 1) == '4' and scrolled:find('1') ~= nil"));

    // The list is taken out first because the scroll view covers the same corner of the scene. The
    // inner container is 200 higher than the view, so the drag of 20 below scrolls without
    // reaching an edge and gives a single 4.
    ASSERT_EQ("", lua.run(R"(
        list:removeFromParent()
        view = ktui.ScrollView:create():setDirection(1):setContentSize({width = 100, height = 100})
            :setAnchorPoint({x = 0, y = 0}):setPosition({x = 0, y = 0})
            :setInnerContainerSize({width = 100, height = 300})
        view:addEventListener(function(sender, event) hear('scroll ' .. tolua.type(sender) .. ' ' .. event) end)
        scene:addChild(view)
    )"));
    frames(1);
    touches.began(Vec2(50, 50));
    touches.moved(Vec2(50, 70));
    EXPECT_EQ("scroll ktui.ScrollView 4", lua.eval("heardText()"));
    // Nothing reads the log between this release and the page view's check, so an event noted here
    // would make that check fail.
    touches.ended(Vec2(50, 70));
    ASSERT_EQ("", lua.run(R"(
        view:removeFromParent()
        pager = ktui.PageView:create():setContentSize({width = 200, height = 200})
            :setAnchorPoint({x = 0, y = 0}):setPosition({x = 28, y = 28})
        pager:addPage(ktui.Layout:create()):addPage(ktui.Layout:create())
        pager:addEventListener(listener('page'))
        scene:addChild(pager)
    )"));
    frames(1);
    touches.began(Vec2(180, 128));
    // The pager spans x 28 to 228, so this drag of 120 to the left covers more than half of its
    // 200 and turns to the second page, index 1.
    touches.moved(Vec2(60, 128));
    touches.ended(Vec2(60, 128));
    // The page turns over several frames after the release, so the event has to be waited for.
    EXPECT_EQ("page ktui.PageView 0", heardWithin());
    EXPECT_EQ("1", lua.eval("pager:getCurPageIndex()"));
}

TEST_F(LuaUIEventBindingsTest, FocusListenersHearTheWidgetLosingAndTheOneGainingFocus)
{
    // The local function name stays alive as an upvalue of the handler. It compares by identity,
    // so a wrapper other than the script's own would be noted as '?'. The type printed is that of
    // the widget gaining focus.
    ASSERT_EQ("", lua.run(R"(
        a = ktui.Widget:create():setFocusEnabled(true)
        b = ktui.Button:create():setFocusEnabled(true)
        scene:addChild(a)
        scene:addChild(b)
        local function name(w) return w == nil and 'nil' or rawequal(w, a) and 'a' or rawequal(w, b) and 'b' or '?' end
        focus = kt.EventListenerFocus:create()
        focus:registerScriptHandler(function(lost, gained) hear(name(lost) .. '>' .. name(gained) .. ' ' .. tolua.type(gained)) end)
        dispatcher = kt.Director:getInstance():getEventDispatcher()
        dispatcher:addEventListenerWithFixedPriority(focus, 1)
        a:requestFocus()
        b:requestFocus()
    )"));
    // Nothing had focus before the first request, so the handler gets nil as the widget losing it.
    EXPECT_EQ("nil>a ktui.Widget,a>b ktui.Button", lua.eval("heardText()"));

    // The clone keeps its own id of the function after its source is gone.
    ASSERT_EQ("", lua.run(R"(
        copy = focus:clone()
        dispatcher:addEventListenerWithFixedPriority(copy, 2)
        dispatcher:removeEventListener(focus)
        a:requestFocus()
    )"));
    // Lets the pool release the removed listener before the next focus change, so that change can
    // only be heard through the clone.
    drainPool();
    ASSERT_EQ("", lua.run("b:requestFocus()"));
    // One entry for each change: had the source listener still been registered, its shared
    // function would have noted them twice.
    EXPECT_EQ("b>a ktui.Widget,a>b ktui.Button", lua.eval("heardText()"));

    // Nil releases the handler: nothing is called afterwards; a clone of a
    // listener without handler has no callback.
    ASSERT_EQ("", lua.run(R"(
        copy:registerScriptHandler(nil)
        a:requestFocus()
        silent = copy:clone()
    )"));
    // Focus did move here, from b to a, so the silence comes from the released handler and not
    // from a request without effect.
    EXPECT_EQ("", lua.eval("heardText()"));
    EXPECT_EQ("false", lua.eval("tostring(silent:checkAvailable())"));
    // A listener with a fixed priority was added without a node, so it has to be removed by hand
    // or it would stay with the dispatcher.
    ASSERT_EQ("", lua.run("dispatcher:removeEventListener(copy)"));
}

// Registering again frees the function it replaces; destroying the widget
// frees every function it holds. A freed function is collected by Lua.
TEST_F(LuaUIEventBindingsTest, ReplacedAndDestroyedListenersReleaseTheirFunctions)
{
    // The table held has weak keys, so it does not keep a function alive itself: after a full
    // collection a name is left only if something else, here the native side, still holds its
    // function. The names are sorted because pairs gives no fixed order.
    ASSERT_EQ("", lua.run(R"(
        held = setmetatable({}, {__mode = 'k'})
        function tracked(name) local f = function() hear(name) end held[f] = name return f end
        function heldNames()
            collectgarbage('collect')
            local names = {}
            for _, n in pairs(held) do names[#names + 1] = n end
            table.sort(names)
            return table.concat(names, ',')
        end
        button = ktui.Button:create(dataDir .. 'button-normal.png'):setTouchEnabled(true):setPosition({x = 40, y = 40})
        scene:addChild(button)
        button:addTouchEventListener(tracked('touch1'))
        button:addClickEventListener(tracked('click1'))
        button:addTouchEventListener(tracked('touch2'))
        button:addClickEventListener(tracked('click2'))
        list = ktui.ListView:create()
        list:addEventListener(tracked('list1'))
        list:addScrollViewEventListener(tracked('scroll1'))
        list:addEventListener(tracked('list2'))
        ktui.ScrollView.addEventListener(list, tracked('scroll2'))
        list:addTouchEventListener(tracked('touch3'))
    )"));
    // Nine functions were registered and four replaced: touch1, click1, list1 and scroll1. The
    // last shows that ScrollView.addEventListener, called on the list, fills the same place as
    // addScrollViewEventListener, while the list's own listener and its touch listener have places
    // of their own.
    EXPECT_EQ("click2,list2,scroll2,touch2,touch3", lua.eval("heldNames()"));
    UITouchInjector touches;
    touches.tap(Vec2(40, 40));
    // A tap begins and ends without a move, hence two touch entries and then the click.
    EXPECT_EQ("touch2,touch2,click2", lua.eval("heardText()"));

    // Fetched while the list still exists. After the pool is drained the pointer is a mere lookup
    // key for the handler manager and must not be dereferenced.
    auto* list = global<ui::Widget>("list", "ktui.ListView");
    ASSERT_TRUE(list);
    // The list was never added to the scene, so dropping the global is enough for it; the button
    // also has to leave its parent.
    ASSERT_EQ("", lua.run("button:removeFromParent() button = nil list = nil"));
    drainPool();
    EXPECT_EQ("", lua.eval("heldNames()")) << "the destroyed widgets' functions";
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    // Looks up the types 10000 to 10009 for the dead list's address; 0 means that no handler is
    // registered.
    for (int type = 10000; type < 10010; ++type)
        EXPECT_EQ(0, handlers->getObjectHandler(list, static_cast<ScriptHandlerMgr::HandlerType>(type))) << type;
}

TEST_F(LuaUIEventBindingsTest, MarginsCrossAsTables)
{
    // Sets and reads back in one call, so that a row of the table below can stay a single
    // expression.
    ASSERT_EQ("", lua.run(R"(
        p = ktui.LinearLayoutParameter:create()
        function marginAfter(value) p:setMargin(value) return marginText(p:getMargin()) end
    )"));
    // The rows share p and depend on their order: the third reads what the second set. A missing
    // or non-numeric field becomes 0 and does not keep its old value, so left falls from 5 to 0,
    // while '7' is converted. Indexing the string 'text' finds no such fields, so it gives zeros
    // and no error. Fields are read through metatables: the __index function returns the key's
    // length, 4 for left, 3 for top, 5 for right and 6 for bottom.
    expectValues({
        {"marginText(p:getMargin())", "0 0 0 0"},
        {"select('#', p:setMargin({left = 5}))", "0"},
        {"marginText(p:getMargin())", "5 0 0 0"},
        {"marginAfter({top = '7', right = 'x', bottom = 2.5})", "0 7 0 2.5"},
        {"marginAfter('text')", "0 0 0 0"},
        {"marginAfter(setmetatable({}, {__index = function(_, k) return #k end}))", "4 3 5 6"},
        {"marginText(ktui.Widget:create():setLayoutParameter(p):getLayoutParameter():getMargin())", "4 3 5 6"},
    });
}

TEST_F(LuaUIEventBindingsTest, MisuseRaisesTheListenersOwnTexts)
{
    // Globals, because the calls listed below are run as separate scripts and could not see locals
    // of this one.
    ASSERT_EQ("", lua.run(R"(
        w = ktui.Widget:create()
        p = ktui.LayoutParameter:create()
        focus = kt.EventListenerFocus:create()
    )"));
    const std::string tail = " has wrong number of arguments: ";
    // The count leaves out the receiver, so a create() called with a dot and no arguments reports
    // -1. For setMargin, nil and 3 pass the count and then fail with Lua's own indexing error,
    // unlike a string, which can be indexed. A bare Slider:new() is refused as a receiver although
    // its class is right.
    expectErrors({
        {"w:addTouchEventListener()", "'addTouchEventListener' function of Widget" + tail + "0, was expecting 1\n"},
        {"w:addTouchEventListener(print, print)",
         "'addTouchEventListener' function of Widget" + tail + "2, was expecting 1\n"},
        {"ktui.Slider:create():addEventListener()", "'addEventListener' function of Slider" + tail + "0, was expecting 1\n"},
        {"ktui.TextField:create():addEventListener(1, 2)",
         "'addEventListener' function of TextField" + tail + "2, was expecting 1\n"},
        {"ktui.PageView:create():addEventListener()",
         "'addEventListener' function of PageView" + tail + "0, was expecting 1\n"},
        {"ktui.ScrollView:create():addEventListener()",
         "'addEventListener' function of ScrollView" + tail + "0, was expecting 1\n"},
        {"ktui.ListView:create():addEventListener()",
         "'addEventListener' function of ListView" + tail + "0, was expecting 1\n"},
        {"ktui.ListView:create():addScrollViewEventListener()",
         "'addScrollViewEventListener' function of ListView" + tail + "0, was expecting 1\n"},
        {"p:setMargin()", "'setMargin' function of LayoutParameter" + tail + "0, was expecting 1\n"},
        {"p:getMargin(1)", "'getMargin' function of LayoutParameter" + tail + "1, was expecting 0\n"},
        {"p:setMargin(nil)", "attempt to index a nil value"},
        {"p:setMargin(3)", "attempt to index a number value"},
        {"kt.EventListenerFocus:create(1)", "kt.EventListenerFocus:create" + tail + "1, was expecting 0\n"},
        {"kt.EventListenerFocus.create()", "kt.EventListenerFocus:create" + tail + "-1, was expecting 0\n"},
        {"focus:registerScriptHandler()",
         "kt.EventListenerFocus:registerScriptHandler" + tail + "0, was expecting 1\n"},
        {"focus:clone(1)", "kt.EventListenerFocus:clone" + tail + "1, was expecting 0\n"},
        // Receivers of the wrong kind are refused before anything is read.
        {"ktui.Slider.addEventListener(w, print)", "invalid 'self' in function 'ktui.Slider:addEventListener'"},
        {"ktui.ListView.addScrollViewEventListener(ktui.ScrollView:create(), print)",
         "invalid 'self' in function 'ktui.ListView:addScrollViewEventListener'"},
        {"ktui.LayoutParameter.getMargin(w)", "invalid 'self' in function 'ktui.LayoutParameter:getMargin'"},
        {"ktui.Slider:new():addEventListener(print)", "invalid 'self' in function 'ktui.Slider:addEventListener'"},
        {"kt.EventListenerFocus.registerScriptHandler({}, print)",
         "invalid 'self' in function 'kt.EventListenerFocus:registerScriptHandler'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
