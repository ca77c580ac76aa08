// Module "ktui", the helper functions, the rich-text elements and rich text,
// and the boxes: scripts build and search them, the overloads reach their
// native forms, and a rich text refuses with the invalid-arguments error what
// it cannot hold (nil elements, elements whose init has not run, positions
// outside its elements), changing nothing.

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// Runs each test in a scene kept in the Lua global scene, with the ktui module registered. Nothing
// is logged here: the tests check return values, error texts and what a rich text still holds
// afterwards.
class LuaUIRichBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from there; without this check the
        // registration would run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        // Has to come before any script that names ktui, since this call creates the module's
        // table.
        ASSERT_EQ(1, register_ui_moudle(lua.state()));
        ASSERT_EQ("", lua.run(R"(
            scene = kt.Scene:create()
            kt.Director:getInstance():runWithScene(scene)
        )"));
        frames(1);
    }
};

TEST_F(LuaUIRichBindingsTest, HelperElementsAndBoxesReachTheirNativeForms)
{
    // The button gets a different key for each of the three searches: tag 5, name 'ok' and action
    // tag 9. The 300 passed for text is above the 255 used in the other calls; only the creation
    // of the element is checked.
    ASSERT_EQ("", lua.run(R"(
        root = ktui.Layout:create()
        button = ktui.Button:create()
        button:setTag(5):setName('ok'):setActionTag(9)
        root:addChild(button)
        red = {r = 255, g = 0, b = 0}
        text = ktui.RichElementText:create(1, red, 300, 'hello', 'Arial', 12)
    )"));
    // The inset rectangle is 50 wide in a size of 40, so its x and width both become 0, while the
    // height of 5 fits and y = 2 stays. The substring counts characters, not bytes: from index 1,
    // two characters of 'héllo' are the two-byte é and an l. In the expected text the l also ends
    // the hex escape, which a letter from a to f would not do. Calls without a result return the
    // class table, so they can be chained.
    expectValues({
        {"tolua.type(ktui.Helper:seekWidgetByTag(root, 5))", "ktui.Button"},
        {"rawequal(ktui.Helper:seekWidgetByName(root, 'ok'), button)", "true"},
        {"rawequal(ktui.Helper:seekActionWidgetByActionTag(root, 9), button)", "true"},
        {"tostring(ktui.Helper:seekWidgetByTag(root, 6))", "nil"},
        {"tostring(ktui.Helper:seekWidgetByTag(nil, 1))", "nil"},
        {"rectText(ktui.Helper:restrictCapInsetRect({x = 1, y = 2, width = 50, height = 5}, {width = 40, height = "
         "40}))",
         "0 2 0 5"},
        {"rawequal(ktui.Helper:doLayout(root), ktui.Helper)", "true"},
        {"rawequal(ktui.Helper:changeLayoutSystemActiveState(true), ktui.Helper)", "true"},
        {"ktui.Helper:getSubStringOfUTF8String('h\\195\\169llo', 1, 2)", "\xC3\xA9l"},
        {"ktui.Helper:getSubStringOfUTF8String('abc', -1, -1)", ""},
        {"tolua.type(text)", "ktui.RichElementText"},
        {"tostring(ktui.RichElementImage:new():init(1, red, 255, 'x.png'))", "true"},
        {"tostring(ktui.RichElement:new():init(1, red, 255))", "true"},
        {"tolua.type(ktui.RichElementCustomNode:create(1, red, 255, kt.Node:create()))",
         "ktui.RichElementCustomNode"},
        {"sizeText(ktui.HBox:create({width = 100, height = 50}):getContentSize())", "100 50"},
        {"tolua.type(ktui.VBox:create())", "ktui.VBox"},
        {"tolua.type(ktui.RelativeBox:create({width = 1, height = 1}))", "ktui.RelativeBox"},
    });
    // A rich text holds what it is given, at the positions given.
    ASSERT_EQ("", lua.run(R"(
        rich = ktui.RichText:create()
        a = ktui.RichElementText:create(1, red, 255, 'a', 'Arial', 12)
        b = ktui.RichElementText:create(2, red, 255, 'b', 'Arial', 12)
        c = ktui.RichElementCustomNode:create(3, red, 255, kt.Node:create())
        image = ktui.RichElementImage:new()
        image:init(4, red, 255, 'no-such.png')
        same = rich:pushBackElement(a):insertElement(b, 0):insertElement(c, 2)
        scene:addChild(rich)
    )"));
    // The whole chain of push and inserts hands back the rich text itself. The elements now stand
    // as b, a, c: b went in before a at 0, and c at 2, which was the count and so means the end.
    EXPECT_EQ("true", lua.eval("rawequal(same, rich)"));
    // Unlike pushing nil, removing nil raises no error.
    EXPECT_EQ("true", lua.eval("rawequal(rich:removeElement(nil), rich)"));
    // Both forms of removal: the string '1' is taken as an index and removes a from b, a, c, then
    // b is removed as an element. That leaves c, followed by the image.
    ASSERT_EQ("", lua.run("rich:removeElement('1'):removeElement(b):pushBackElement(image):formatText()"));
    // The image names a file that does not exist, so this frame shows that the rich text gets
    // through drawing without it.
    frames(1);
}

TEST_F(LuaUIRichBindingsTest, MisuseRaisesTheFixedTextsAndChangesNothing)
{
    // Three elements that must be refused for different reasons: fresh has a usable class but its
    // init has not run, bare is a plain RichElement without init, and kind is a plain RichElement
    // whose init did run. The rich text holds only a.
    ASSERT_EQ("", lua.run(R"(
        red = {r = 255, g = 0, b = 0}
        rich = ktui.RichText:create()
        a = ktui.RichElementText:create(1, red, 255, 'a', 'Arial', 12)
        rich:pushBackElement(a)
        fresh = ktui.RichElementText:new()
        bare = ktui.RichElement:new()
        kind = ktui.RichElement:new()
        kind:init(1, red, 255)
        scene:addChild(rich)
    )"));
    // With one element held, inserting is possible at 0 and 1, so -1 and 2 are refused; removing
    // is possible only at 0, so -1 and 1 are refused. A table fits neither form of removeElement,
    // which ends in the count error with the odd "1, was expecting 1". Helper.seekWidgetByTag(nil,
    // 5) with a dot counts one argument, because the nil takes the receiver's place. The spaces
    // and line breaks at the ends differ between the texts and are part of the comparison.
    expectErrors({
        {"rich:pushBackElement(nil)", "invalid arguments in function 'lua_kite_ui_RichText_pushBackElement'"},
        {"rich:pushBackElement(fresh)", "invalid arguments in function 'lua_kite_ui_RichText_pushBackElement'"},
        {"rich:pushBackElement(bare)", "invalid arguments in function 'lua_kite_ui_RichText_pushBackElement'"},
        {"rich:pushBackElement(kind)", "invalid arguments in function 'lua_kite_ui_RichText_pushBackElement'"},
        {"rich:insertElement(kind, 0)", "invalid arguments in function 'lua_kite_ui_RichText_insertElement'"},
        {"rich:pushBackElement(rich)", "invalid arguments in function 'lua_kite_ui_RichText_pushBackElement'"},
        {"rich:insertElement(nil, 0)", "invalid arguments in function 'lua_kite_ui_RichText_insertElement'"},
        {"rich:insertElement(fresh, 0)", "invalid arguments in function 'lua_kite_ui_RichText_insertElement'"},
        {"rich:insertElement(a, -1)", "invalid arguments in function 'lua_kite_ui_RichText_insertElement'"},
        {"rich:insertElement(a, 2)", "invalid arguments in function 'lua_kite_ui_RichText_insertElement'"},
        {"rich:removeElement(1)", "invalid arguments in function 'lua_kite_ui_RichText_removeElement'"},
        {"rich:removeElement(-1)", "invalid arguments in function 'lua_kite_ui_RichText_removeElement'"},
        {"rich:removeElement({})", "ktui.RichText:removeElement has wrong number of arguments: 1, was expecting 1 \n"},
        {"rich:removeElement()", "ktui.RichText:removeElement has wrong number of arguments: 0, was expecting 1 \n"},
        {"ktui.RichText:new():formatText()", "invalid arguments in function 'lua_kite_ui_RichText_formatText'"},
        {"ktui.RichElementText:create(1, red, 255)",
         "ktui.RichElementText:create has wrong number of arguments: 3, was expecting 6\n "},
        {"a:init(1, red, 255)", "ktui.RichElementText:init has wrong number of arguments: 3, was expecting 6 \n"},
        {"ktui.RichElementCustomNode:create(1, red, 255, nil)",
         "invalid arguments in function 'lua_kite_ui_RichElementCustomNode_create'"},
        {"ktui.RichElementCustomNode:new():init(1, red, 255, nil)",
         "invalid arguments in function 'lua_kite_ui_RichElementCustomNode_init'"},
        {"ktui.Helper:seekWidgetByTag(nil)",
         "ktui.Helper:seekWidgetByTag has wrong number of arguments: 1, was expecting 2\n "},
        {"ktui.Helper.seekWidgetByTag(nil, 5)",
         "ktui.Helper:seekWidgetByTag has wrong number of arguments: 1, was expecting 2\n "},
        {"ktui.Helper:seekWidgetByName(1, 'x')", "invalid arguments in function 'lua_kite_ui_Helper_seekWidgetByName'"},
        {"ktui.Helper:doLayout(nil)", "invalid arguments in function 'lua_kite_ui_Helper_doLayout'"},
        {"ktui.HBox:create(1, 2)", "ktui.HBox:create has wrong number of arguments: 2, was expecting 0"},
        {"ktui.VBox:create(5)", "ktui.VBox:create has wrong number of arguments: 1, was expecting 0"},
    });
    // The call returns the rich text, which is true in Lua, so "and 1" turns success into a plain
    // 1. It succeeds only if the refused calls left a in place, and the failure of the same call
    // right after shows that they added nothing either.
    EXPECT_EQ("1", lua.eval("rich:removeElement(0) and 1"));
    // The one element was there until that remove.
    expectErrors({{"rich:removeElement(0)", "invalid arguments in function 'lua_kite_ui_RichText_removeElement'"}});
    // The emptied rich text is still in the scene, so this frame has to cope with one that holds
    // no elements.
    frames(1);
}

} // namespace
} // namespace test
} // namespace kite
