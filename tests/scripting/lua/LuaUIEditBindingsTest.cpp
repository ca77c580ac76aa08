// Module "ktui", the nine-slice sprites, edit boxes and layout components:
// the edit box's Lua handler hears the editing events (driven through the
// soft keyboard) with the box, a handler given again or taken away frees the
// function it held; the overloads and defaults reach their native forms;
// misuse raises the fixed texts and changes nothing.

#include "tests/scripting/lua/LuaSceneBindingFixture.h"
#include "tests/ui/UITestKit.h"

#include "kite/platform/linux/KTSoftKeyboard.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "kite/ui/text/UIEditBox.h"
#include "kite/ui/UIScale9Sprite.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// The edit box is driven from both ends: a script registers a handler, and injected touches plus a
// simulated soft keyboard cause the events that reach it. Handlers append a line per event to the
// Lua table heard, and heardText returns the joined lines and empties the table, so each check
// sees just what happened since the last one. The handler id read from the box is also looked up
// in the Lua registry, to see whether the function is still held. An edit needs the running scene
// from SetUp and a box from addEditBox before editOnce can tap it. The last two tests use tables
// of expressions and of refused calls.
const std::string kUiEditData = std::string(KITE_TEST_DATA_DIR) + "/ui/";

// Sets up a running scene, the Lua helpers that record events, and the C++ helpers that perform
// one edit or inspect the registry.
class LuaUIEditBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        // The base class may have stopped at a fatal assertion, which does not end this function,
        // and the Lua state below would then be unusable.
        if (HasFatalFailure())
            return;
        // The keyboard is reached through static functions, so its state is shared by all tests in
        // the process and has to be cleared before each one.
        KTSoftKeyboard::reset();
        lua_State* L = lua.state();
        ASSERT_EQ(1, register_ui_moudle(L));
        lua_pushstring(L, kUiEditData.c_str());
        lua_setglobal(L, "dataDir");
        // The factory handler(name) makes a new function on each call, and the name shows which
        // one heard an event. The global edit is read when the event arrives, not when the handler
        // is made, so a handler may be created before or after the box. Its comparison is true
        // only if the box passed in is the very Lua value stored there.
        ASSERT_EQ("", lua.run(R"(
            heard = {}
            function heardText() local t = table.concat(heard, ',') heard = {} return t end
            function handler(name)
                return function(event, box) heard[#heard + 1] = name .. ' ' .. event .. ' ' .. tolua.type(box) .. ' ' .. tostring(rawequal(box, edit)) end
            end
            scene = kt.Scene:create()
            kt.Director:getInstance():runWithScene(scene)
        )"));
        frames(1);
    }

    void TearDown() override
    {
        // The keyboard is closed before the base class cleans up, so whatever closing it sets off
        // still finds the scene and the Lua state alive.
        KTSoftKeyboard::dismiss();
        KTSoftKeyboard::reset();
        LuaSceneBindingFixture::TearDown();
    }

    // A 100 x 30 box with its lower-left corner at (20, 100), in the scene.
    void addEditBox()
    {
        // The anchor is moved to the corner so that the position names the lower-left corner; the
        // box then covers x 20 to 120 and y 100 to 130, which the tap coordinates in the tests
        // rely on.
        ASSERT_EQ("", lua.run(R"(
            edit = ktui.EditBox:create({width = 100, height = 30}, dataDir .. 'slider-bar.png')
            edit:setAnchorPoint({x = 0, y = 0})
            edit:setPosition({x = 20, y = 100})
            scene:addChild(edit)
        )"));
        frames(1);
    }

    // A tap on the box, "ab" typed and the return key.
    void editOnce()
    {
        // The point (60, 115) lies inside the box, halfway up its height. The tap opens the edit,
        // and the typed text goes to whichever box is being edited, so it has to come first.
        touches.tap(Vec2(60, 115));
        KTSoftKeyboard::typeText("ab");
        KTSoftKeyboard::pressReturn();
    }

    // Whether the Lua registry still holds a function under the handler id.
    bool holdsHandler(int handler)
    {
        lua_State* L = lua.state();
        // The key is pushed and then replaced by the table that maps handler ids to functions.
        // That table must exist, because the indexed read after it requires a table on the stack.
        lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_rawgeti(L, -1, handler);
        const bool held = lua_isfunction(L, -1);
        // Removes both the mapping table and the value read from it, which keeps the stack level
        // over repeated calls. A released id reads as nil, so the function returns false for it.
        lua_pop(L, 2);
        return held;
    }

    UITouchInjector touches;
};

TEST_F(LuaUIEditBindingsTest, TheEditBoxHandlerHearsTheEditingEventsWithTheBox)
{
    addEditBox();
    ASSERT_EQ("", lua.run("f = handler('f') g = handler('g')"));
    // Counting with select tells a call that returns nothing from one that returns nil, which
    // would count as 1.
    EXPECT_EQ("0", lua.eval("select('#', edit:registerScriptEditBoxHandler(f))")) << "returns nothing";
    // The id crosses as text and is converted here; a result that is not a number would throw and
    // fail the test. Valid ids are above 0, since 0 stands for no handler.
    const int first = std::stoi(lua.eval("edit:getScriptEditBoxHandler()"));
    EXPECT_GT(first, 0);
    // Typing two characters at once gives a single "changed" event, and the return key gives
    // "ended" followed by "return", so one edit produces four lines.
    editOnce();
    EXPECT_EQ("ab", lua.eval("edit:getText()"));
    EXPECT_EQ("f began ktui.EditBox true,f changed ktui.EditBox true,"
              "f ended ktui.EditBox true,f return ktui.EditBox true",
              lua.eval("heardText()"));

    // A second handler frees the first at once: only g hears.
    ASSERT_EQ("", lua.run("edit:registerScriptEditBoxHandler(g)"));
    const int second = std::stoi(lua.eval("edit:getScriptEditBoxHandler()"));
    EXPECT_GT(second, 0);
    // The new function gets an id of its own, so the registry check on the old id cannot be
    // answered by the new function.
    EXPECT_NE(first, second);
    EXPECT_FALSE(holdsHandler(first)) << "the first function's id is released";
    EXPECT_TRUE(holdsHandler(second));
    // Edits the box a second time with other text, which is appended to what is there: "ab"
    // becomes "abc".
    touches.tap(Vec2(60, 115));
    KTSoftKeyboard::typeText("c");
    KTSoftKeyboard::pressReturn();
    EXPECT_EQ("g began ktui.EditBox true,g changed ktui.EditBox true,g ended ktui.EditBox true,"
              "g return ktui.EditBox true",
              lua.eval("heardText()"));

    // Taken away: the id is 0 and editing is heard by nobody.
    EXPECT_EQ("0", lua.eval("select('#', edit:unregisterScriptEditBoxHandler())"));
    EXPECT_EQ("0", lua.eval("edit:getScriptEditBoxHandler()"));
    EXPECT_FALSE(holdsHandler(second));
    // The edit itself must still work without a handler. The text grows from "abc" to "abcab",
    // which proves that the silence comes from the missing handler and not from a tap that failed
    // to open the box.
    editOnce();
    EXPECT_EQ("", lua.eval("heardText()"));
    EXPECT_EQ("abcab", lua.eval("edit:getText()"));

    // A value that is no function silences the box the same way.
    ASSERT_EQ("", lua.run("edit:registerScriptEditBoxHandler(f) edit:registerScriptEditBoxHandler(nil)"));
    // The function f was registered just before nil was passed, so an id of 0 shows that nil
    // removed an existing handler and was not merely ignored.
    EXPECT_EQ("0", lua.eval("edit:getScriptEditBoxHandler()"));
    editOnce();
    EXPECT_EQ("", lua.eval("heardText()"));
}

TEST_F(LuaUIEditBindingsTest, TheEditBoxHandlerMethodsRefuseMisuse)
{
    addEditBox();
    ASSERT_EQ("", lua.run("f = handler('f') edit:registerScriptEditBoxHandler(f) bare = ktui.EditBox:new()"));
    // Kept as text because it is only compared with a later reading of the same id, to show that
    // none of the refused calls replaced or released the handler.
    const std::string before = lua.eval("edit:getScriptEditBoxHandler()");
    // These methods have their own wording, with two blanks after "EditBox" and a newline at the
    // end, and the match includes both.
    expectErrors({
        {"edit:registerScriptEditBoxHandler()", "ktui.EditBox:registerScriptEditBoxHandler function of EditBox  has "
                                                "wrong number of arguments: 0, was expecting 1\n"},
        {"edit:registerScriptEditBoxHandler(f, f)", "ktui.EditBox:registerScriptEditBoxHandler function of EditBox  "
                                                    "has wrong number of arguments: 2, was expecting 1\n"},
        {"edit:unregisterScriptEditBoxHandler(1)", "ktui.EditBox:unregisterScriptEditBoxHandler function of EditBox  "
                                                   "has wrong number of arguments: 1, was expecting 0\n"},
    });
    // Receivers that are no live, set-up edit box.
    for (const char* call : {"ktui.EditBox.registerScriptEditBoxHandler(nil, f)",
                             "ktui.EditBox.registerScriptEditBoxHandler({}, f)",
                             "ktui.EditBox.registerScriptEditBoxHandler(ktui.Button:create(), f)",
                             "bare:registerScriptEditBoxHandler(f)", "ktui.EditBox.unregisterScriptEditBoxHandler(scene)",
                             "bare:unregisterScriptEditBoxHandler()"}) {
        // For wrong receivers it is enough that some error is raised; the text is not pinned. The
        // receivers are nil, a plain table, other native types and a box made by "new".
        EXPECT_NE("", lua.run(call)) << call;
    }
    EXPECT_EQ(before, lua.eval("edit:getScriptEditBoxHandler()")) << "a refused call changes nothing";
    // An unchanged id alone would not show that the function can still be called, so one more edit
    // checks that f hears its events.
    editOnce();
    EXPECT_NE("", lua.eval("heardText()"));
}

TEST_F(LuaUIEditBindingsTest, NineSliceSpritesEditBoxesAndLayoutComponentsReachTheirNativeForms)
{
    ASSERT_EQ("", lua.run(R"(
        empty = ktui.Scale9Sprite:create()
        fromFile = ktui.Scale9Sprite:create(dataDir .. 'slice9.png')
        withRect = ktui.Scale9Sprite:create(dataDir .. 'slice9.png', {x = 0, y = 0, width = 12, height = 12})
        withInsets = ktui.Scale9Sprite:create({x = 4, y = 4, width = 4, height = 4}, dataDir .. 'slice9.png')
        node = kt.Node:create()
    )"));
    // The rectangle form takes a 12 by 12 part of the image, and the insets form has its rectangle
    // before the file name. Nil is accepted for a sprite frame and answered with nil, false or the
    // sprite itself, depending on the method. With the kind 1 the edit box looks for a sprite
    // frame named like the path, finds none and returns nil. A nil background is fine for create
    // but makes the init call return false. Binding a component twice to one node gives the same
    // object back.
    expectValues({
        {"tolua.type(empty) .. ' ' .. tostring(empty:getSprite())", "ktui.Scale9Sprite nil"},
        {"tolua.type(fromFile:getSprite())", "kt.Sprite"},
        {"sizeText(withRect:getOriginalSize())", "12 12"},
        {"rectText(withInsets:getCapInsets())", "4 4 4 4"},
        {"tostring(ktui.Scale9Sprite:createWithSpriteFrameName('no-such-frame'))", "nil"},
        {"tostring(ktui.Scale9Sprite:createWithSpriteFrame(nil))", "nil"},
        {"tostring(empty:initWithSpriteFrame(nil))", "false"},
        {"rawequal(empty:setSpriteFrame(nil), empty)", "true"},
        {"tolua.type(fromFile:resizableSpriteWithCapInsets({x = 1, y = 1, width = 2, height = 2}))",
         "ktui.Scale9Sprite"},
        {"fromFile:setInsetLeft(3):getInsetLeft()", "3"},
        {"sizeText(fromFile:setPreferredSize({width = 50, height = 20}):getPreferredSize())", "50 20"},
        {"tostring(fromFile:setScale9Enabled(false):isScale9Enabled())", "false"},
        {"tostring(fromFile:setFlippedX(true):isFlippedX())", "true"},
        {"fromFile.setEnabled == nil", "true"},
        // The edit box: file form with the file kind, sprite form, colours.
        {"tolua.type(ktui.EditBox:create({width = 80, height = 20}, dataDir .. 'slice9.png'))", "ktui.EditBox"},
        {"tolua.type(ktui.EditBox:create({width = 80, height = 20}, fromFile))", "ktui.EditBox"},
        {"tolua.type(ktui.EditBox:create({width = 80, height = 20}, nil))", "ktui.EditBox"},
        {"tostring(ktui.EditBox:create({width = 80, height = 20}, dataDir .. 'slice9.png', 1))", "nil"},
        {"tostring(ktui.EditBox:create({width = 80, height = 20}, fromFile):initWithSizeAndBackgroundSprite({width = "
         "8, height = 8}, nil))",
         "false"},
        {"(function() local e = ktui.EditBox:create({width = 80, height = 20}, fromFile) e:setText('hi') "
         "e:setPlaceHolder('name') e:setMaxLength(5) return e:getText() .. ' ' .. e:getPlaceHolder() .. ' ' .. "
         "e:getMaxLength() end)()",
         "hi name 5"},
        {"tolua.type(ktui.EditBox:create({width = 80, height = 20}, fromFile):setFontColor({r = 255}))",
         "ktui.EditBox"},
        // The layout component.
        {"rawequal(ktui.LayoutComponent:bindLayoutComponent(node), ktui.LayoutComponent:bindLayoutComponent(node))",
         "true"},
        {"tostring(ktui.LayoutComponent:bindLayoutComponent(nil))", "nil"},
        {"tolua.type(ktui.LayoutComponent:create())", "ktui.LayoutComponent"},
        {"ktui.LayoutComponent:create():setPercentWidth(0.5):getPercentWidth()", "0.5"},
        {"sizeText(ktui.LayoutComponent:bindLayoutComponent(node):setSize({width = 30, height = 40}):getSize())", "30 40"},
        {"ktui.LayoutComponent:create():setHorizontalEdge(2):getHorizontalEdge()", "2"},
        {"tostring(ktui.LayoutComponent:create():setStretchWidthEnabled(true):isStretchWidthEnabled())", "true"},
    });
}

TEST_F(LuaUIEditBindingsTest, NineSliceSpritesEditBoxesAndLayoutComponentsRefuseMisuse)
{
    ASSERT_EQ("", lua.run(R"(
        s = ktui.Scale9Sprite:create()
        e = ktui.EditBox:create({width = 80, height = 20}, dataDir .. 'slice9.png')
        c = ktui.LayoutComponent:create()
    )"));
    // When an argument has the wrong type for every overload, the count text is used even if the
    // count is right, hence "1, was expecting 1" for createWithSpriteFrame and setFontColor. The
    // keyboard methods refuse a table, nil, a number and a string alike, and report a count only
    // when the argument is left out. In the dot call of bindLayoutComponent the node takes the
    // place of the class, so 0 arguments are counted.
    expectErrors({
        {"s:setInsetLeft()", "ktui.Scale9Sprite:setInsetLeft has wrong number of arguments: 0, was expecting 1 \n"},
        {"s:setInsetLeft('x')", "invalid arguments in function 'lua_kite_ui_Scale9Sprite_setInsetLeft'"},
        {"ktui.Scale9Sprite:new(1)",
         "ktui.Scale9Sprite:Scale9Sprite has wrong number of arguments: 1, was expecting 0 \n"},
        {"ktui.Scale9Sprite:create(1, 2, 3, 4)",
         "ktui.Scale9Sprite:create has wrong number of arguments: 4, was expecting 1"},
        {"ktui.Scale9Sprite:createWithSpriteFrame('x')",
         "ktui.Scale9Sprite:createWithSpriteFrame has wrong number of arguments: 1, was expecting 1"},
        {"s:init(1)", "ktui.Scale9Sprite:init has wrong number of arguments: 1, was expecting 6 \n"},
        {"s:setSpriteFrame()", "ktui.Scale9Sprite:setSpriteFrame has wrong number of arguments: 0, was expecting 1 \n"},
        {"s:setSpriteFrame(s)", "invalid arguments in function 'lua_kite_ui_Scale9Sprite_setSpriteFrame'"},
        {"ktui.Widget.setEnabled(s, true)", "invalid arguments in function 'lua_kite_ui_Widget_setEnabled'"},
        {"ktui.EditBox:create({width = 1, height = 1})",
         "ktui.EditBox:create has wrong number of arguments: 1, was expecting 2"},
        {"ktui.EditBox:new(1)", "ktui.EditBox:EditBox has wrong number of arguments: 1, was expecting 0 \n"},
        {"e:setFontColor(5)", "ktui.EditBox:setFontColor has wrong number of arguments: 1, was expecting 1 \n"},
        {"e:keyboardWillShow({})", "invalid arguments in function 'lua_kite_ui_EditBox_keyboardWillShow'"},
        {"e:keyboardDidShow(nil)", "invalid arguments in function 'lua_kite_ui_EditBox_keyboardDidShow'"},
        {"e:keyboardWillHide(1)", "invalid arguments in function 'lua_kite_ui_EditBox_keyboardWillHide'"},
        {"e:keyboardDidHide('x')", "invalid arguments in function 'lua_kite_ui_EditBox_keyboardDidHide'"},
        {"e:keyboardDidHide()", "ktui.EditBox:keyboardDidHide has wrong number of arguments: 0, was expecting 1 \n"},
        {"e:initWithSizeAndBackgroundSprite({width = 1, height = 1})",
         "ktui.EditBox:initWithSizeAndBackgroundSprite has wrong number of arguments: 1, was expecting 2 \n"},
        {"ktui.EditBox:new():setText('x')", "invalid arguments in function 'lua_kite_ui_EditBox_setText'"},
        {"e:touchDownAction(e, 'x')", "invalid arguments in function 'lua_kite_ui_EditBox_touchDownAction'"},
        {"ktui.LayoutComponent:bindLayoutComponent(5)",
         "invalid arguments in function 'lua_kite_ui_LayoutComponent_bindLayoutComponent'"},
        {"ktui.LayoutComponent.bindLayoutComponent(kt.Node:create())",
         "ktui.LayoutComponent:bindLayoutComponent has wrong number of arguments: 0, was expecting 1\n "},
        {"ktui.LayoutComponent:new(1)",
         "ktui.LayoutComponent:LayoutComponent has wrong number of arguments: 1, was expecting 0 \n"},
        {"c:setSize(3)", "invalid arguments in function 'lua_kite_ui_LayoutComponent_setSize'"},
    });
    // Objects made by "new" are used without crashing.
    ASSERT_EQ("", lua.run(R"(
        n9 = ktui.Scale9Sprite:new()
        n9:setPreferredSize({width = 10, height = 10}):setInsetLeft(1):setCapInsets({x = 1, y = 1, width = 1, height = 1})
        n9:setFlippedX(true):setState(1):disableCascadeColor()
        scene:addChild(n9)
        nc = ktui.LayoutComponent:new()
        nc:setPercentWidth(1):refreshLayout()
    )"));
    // Draws the sprite made by "new", which accepted its setters, unlike the edit box made the
    // same way above. The component was never bound to a node, so its refreshLayout call has
    // covered the case without an owner.
    frames(2);
}

} // namespace
} // namespace test
} // namespace kite
