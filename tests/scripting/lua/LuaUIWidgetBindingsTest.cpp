// Module "ktui", the atlas and bitmap-font texts, loading bars, sliders, text
// fields and the scroll, list and page views: scripts build them, their
// overloads and defaults reach the native forms, results carry their run-time
// types, and misuse (a list insert without an item or outside the list among
// it) raises the fixed error texts and changes nothing.

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/ui/UILoadingBar.h"
#include "kite/ui/UISlider.h"
#include "kite/ui/text/UITextField.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// Each test builds widgets in a Lua script that leaves them in Lua globals, then evaluates
// expressions on those globals and compares the resulting text with the expected text. The rows of
// one table share these globals and change them, so a later row or a native check may rest on what
// an earlier row set. Where Lua text is not enough, the test fetches the native object behind a
// global and asks it directly. All of this needs the "ktui" module registered first, which the
// fixture does during set-up.
const std::string kUiWidgetData = std::string(KITE_TEST_DATA_DIR) + "/ui/";
// The trailing slash matters here as in the folder above: scripts append a bare file name, as in
// fontDir .. 'digits.png'.
const std::string kUiWidgetFonts = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/";

// Adds the "ktui" module and the globals dataDir and fontDir to the Lua state of the base fixture,
// so that scripts can name widgets and their data files.
class LuaUIWidgetBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines below use its Lua state.
        LuaSceneBindingFixture::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone, so without this
        // check the code would carry on with a state that may not be ready.
        if (HasFatalFailure())
            return;
        lua_State* L = lua.state();
        // Registration must succeed before any script mentions ktui. A failure here is fatal, and
        // GoogleTest then skips the test body.
        ASSERT_EQ(1, register_ui_moudle(L));
        // Lua copies the string, and lua_setglobal pops it again, so each push and set pair leaves
        // the stack as it found it.
        lua_pushstring(L, kUiWidgetData.c_str());
        lua_setglobal(L, "dataDir");
        lua_pushstring(L, kUiWidgetFonts.c_str());
        lua_setglobal(L, "fontDir");
    }
};

TEST_F(LuaUIWidgetBindingsTest, TextsBarsSlidersAndFieldsReachTheirNativeForms)
{
    // run returns the error text, so an empty string means the whole script succeeded. The three
    // bars cover the overloads: a number after the name is the percent, with three arguments the
    // percent comes last and the middle one is the texture type, and a name alone leaves the
    // percent at 0.
    ASSERT_EQ("", lua.run(R"(
        atlas = ktui.TextAtlas:create('0123', fontDir .. 'digits.png', 40, 64, '0')
        font = ktui.TextBMFont:create('VBA', fontDir .. 'basic.fnt')
        bar = ktui.LoadingBar:create(dataDir .. 'loadingbar.png', 1)
        bar3 = ktui.LoadingBar:create(dataDir .. 'loadingbar.png', 1, 50)
        bar1 = ktui.LoadingBar:create(dataDir .. 'loadingbar.png')
        slider = ktui.Slider:create(dataDir .. 'slider-bar.png', dataDir .. 'slider-ball-normal.png')
        bare = ktui.Slider:create()
        field = ktui.TextField:create('name', 'Thonburi', 16)
    )"));
    // The atlas size follows from its text: four characters of 40 by 64 give 160 by 64. A number
    // passed as a string is accepted, so 56 reads back as "56", and nil gives the font an empty
    // string. The slider keeps whole percents, turning 42.9 into 42, while the bar keeps 30.5. A
    // colour table without a gets alpha 255. Setters return the object itself, which lets rows
    // chain a getter. The bar's first row must run before the one that sets 30.5.
    expectValues({
        {"atlas:getString() .. ' ' .. atlas:getStringLength()", "0123 4"},
        {"sizeText(atlas:getVirtualRendererSize())", "160 64"},
        {"atlas:setString(56):getString()", "56"},
        {"atlas:setProperty('7', fontDir .. 'digits.png', 40, 64, '0'):getString()", "7"},
        {"rawequal(atlas:adaptRenderers(), atlas)", "true"},
        {"font:getString() .. ' ' .. font:getStringLength()", "VBA 3"},
        {"font:setString(nil):getString() .. '|' .. font:setFntFile(fontDir .. 'basic.fnt'):setString('AB'):getString()",
         "|AB"},
        {"bar:getPercent() .. ' ' .. bar3:getPercent() .. ' ' .. bar1:getPercent()", "1 50 0"},
        {"bar:setPercent(30.5):getPercent() .. ' ' .. bar:setDirection(1):getDirection()", "30.5 1"},
        {"tostring(bar:setScale9Enabled(true):isScale9Enabled())", "true"},
        {"slider:setPercent(42.9):getPercent()", "42"},
        {"slider:setZoomScale(0.5):getZoomScale()", "0.5"},
        {"rectText(slider:setCapInsetsBarRenderer({x = 1, y = 1, width = 2, height = 2}):getCapInsetsBarRenderer())",
         "1 1 2 2"},
        {"tolua.type(slider:getCapInsetsProgressBarRebderer())", "table"},
        {"sizeText(bare:getVirtualRendererSize())", "0 0"},
        {"field:getPlaceHolder() .. ' ' .. field:getFontName() .. ' ' .. field:getFontSize()", "name Thonburi 16"},
        {"colourText(field:setPlaceHolderColor({r = 10, g = 20, b = 30}):getPlaceHolderColor()) .. ' ' .. field:getPlaceHolderColor().a",
         "10 20 30 255"},
        {"field:setString(12):getString()", "12"},
        {"field:setPasswordStyleText('#'):getPasswordStyleText()", "#"},
        {"field:setMaxLengthEnabled(true):setMaxLength(3):getMaxLength()", "3"},
        {"tostring(field:setPasswordEnabled(true):isPasswordEnabled())", "true"},
        {"sizeText(field:setTouchSize({width = 30, height = 40}):getTouchSize())", "30 40"},
        {"tolua.type(ktui.TextAtlas:createInstance()) .. ' ' .. tolua.type(ktui.TextBMFont:createInstance())",
         "ktui.TextAtlas ktui.TextBMFont"},
        {"tolua.type(ktui.LoadingBar:createInstance()) .. ' ' .. tolua.type(ktui.Slider:createInstance()) .. ' ' .. "
         "tolua.type(ktui.TextField:createInstance())",
         "ktui.LoadingBar ktui.Slider ktui.TextField"},
        {"tolua.type(slider:clone())", "ktui.Slider"},
    });
    // Fetches the native object behind a Lua global, by the global's name and its Lua type name.
    // The pointers are asserted before use, since a null one would crash the checks below.
    auto* bar3 = global<ui::LoadingBar>("bar3", "ktui.LoadingBar");
    auto* slider = global<ui::Slider>("slider", "ktui.Slider");
    ASSERT_TRUE(bar3 && slider);
    auto* bar = global<ui::LoadingBar>("bar", "ktui.LoadingBar");
    ASSERT_TRUE(bar);
    EXPECT_GT(bar->getVirtualRendererSize().width, 0.0f) << "create(name, n) loads the file";
    // The width stays 0 because the name is looked up as a sprite frame and not opened as a file,
    // which shows that the 1 reached the texture type and not the percent.
    EXPECT_EQ(0.0f, bar3->getVirtualRendererSize().width) << "create(name, 1, 50) asks for a sprite frame";
    // Passes one texture out of the possible three, so the remaining parameters take their
    // defaults.
    ASSERT_EQ("", lua.run("slider:loadSlidBallTextures(dataDir .. 'slider-ball-pressed.png')"));
    // The 42 was left by the setPercent(42.9) row above; loading new ball textures must not reset
    // it.
    EXPECT_FLOAT_EQ(42.0f, static_cast<float>(slider->getPercent()));
}

TEST_F(LuaUIWidgetBindingsTest, TextsBarsSlidersAndFieldsRefuseMisuse)
{
    // The create calls without arguments need no files, so the errors below come from the calls
    // under test.
    ASSERT_EQ("", lua.run(R"(
        atlas = ktui.TextAtlas:create()
        slider = ktui.Slider:create()
        field = ktui.TextField:create()
        bar = ktui.LoadingBar:create()
    )"));
    // Two kinds of error appear. A wrong type in a call with an acceptable count usually names the
    // bound function, as with the table given as fourth argument to loadSlidBallTextures.
    // Overloaded functions can instead report a count even when a type is at fault, hence "1, was
    // expecting 1" for setPlaceHolderColor(5). The line ends and spaces closing the messages
    // differ between functions and belong to the expected text. The last row uses a dot call to
    // pass a text field as the slider, which must be refused by type.
    expectErrors({
        {"atlas:setProperty('1', 'a', 1, 2)", "ktui.TextAtlas:setProperty has wrong number of arguments: 4, was expecting 5 \n"},
        {"ktui.TextAtlas:create('1', 'a', 1, {}, '0')", "ktui.TextAtlas:create has wrong number of arguments: 5, was expecting 0"},
        {"ktui.Slider:create('bar')", "ktui.Slider:create has wrong number of arguments: 1, was expecting 0"},
        {"slider:loadSlidBallTextures('a', 'b', 'c', 0, 1)",
         "ktui.Slider:loadSlidBallTextures has wrong number of arguments: 5, was expecting 1 \n"},
        {"slider:loadSlidBallTextures('a', 'b', 'c', {})",
         "invalid arguments in function 'lua_kite_ui_Slider_loadSlidBallTextures'"},
        {"slider:loadBarTexture()", "ktui.Slider:loadBarTexture has wrong number of arguments: 0, was expecting 1 \n"},
        {"field:setPlaceHolderColor(5)", "ktui.TextField:setPlaceHolderColor has wrong number of arguments: 1, was expecting 1 \n"},
        {"ktui.TextField:create('a', 'b')", "ktui.TextField:create has wrong number of arguments: 2, was expecting 0"},
        {"ktui.TextBMFont:create('a')", "ktui.TextBMFont:create has wrong number of arguments: 1, was expecting 0"},
        {"ktui.LoadingBar:create('a', 1, 2, 3)", "ktui.LoadingBar:create has wrong number of arguments: 4, was expecting 2"},
        {"bar:loadTexture('a', 'b', 'c')", "ktui.LoadingBar:loadTexture has wrong number of arguments: 3, was expecting 1 \n"},
        {"bar:setPercent({})", "invalid arguments in function 'lua_kite_ui_LoadingBar_setPercent'"},
        {"ktui.Slider:createInstance(1)", "ktui.Slider:createInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"ktui.TextField:new():setString('x')", "invalid arguments in function 'lua_kite_ui_TextField_setString'"},
        {"ktui.Slider.setPercent(field, 1)", "invalid arguments in function 'lua_kite_ui_Slider_setPercent'"},
    });
}

TEST_F(LuaUIWidgetBindingsTest, ScrollListAndPageViewsWorkFromScripts)
{
    // The image view is inserted at 0 after the two pushes, so the list ends up as image, button,
    // text.
    ASSERT_EQ("", lua.run(R"(
        scene = kt.Scene:create()
        kt.Director:getInstance():runWithScene(scene)
        view = ktui.ScrollView:create():setDirection(1):setContentSize({width = 100, height = 100})
            :setInnerContainerSize({width = 100, height = 300})
        list = ktui.ListView:create():setContentSize({width = 100, height = 100})
        button = ktui.Button:create()
        text = ktui.Text:create()
        list:pushBackCustomItem(button):pushBackCustomItem(text):setItemsMargin(4)
        list:insertCustomItem(ktui.ImageView:create(), 0)
        pager = ktui.PageView:create():setContentSize({width = 100, height = 100})
        pager:addPage(ktui.Layout:create()):insertPage(ktui.Layout:create(), 0)
        scene:addChild(view):addChild(list):addChild(pager)
    )"));
    frames(1);
    // An inner height of 300 in a view of 100 moves the container between y = 0 at the bottom and
    // 100 - 300 = -200 at the top, so 50 percent is -100. Native indexes start at 0 and Lua tables
    // at 1: the text has index 2 but sits at getItems()[3]. In the chained row the count goes from
    // 3 to 4, then 5, stays 5 as removeItem(9) hits nothing, and ends at 4. Null pages are
    // ignored, unlike null list items.
    expectValues({
        {"view:getDirection() .. ' ' .. sizeText(view:getInnerContainerSize())", "1 100 300"},
        {"tolua.type(view:getInnerContainer())", "ktui.Layout"},
        {"view:jumpToBottom():getInnerContainer():getPositionY()", "0"},
        {"view:jumpToTop():getInnerContainer():getPositionY()", "-200"},
        {"view:jumpToPercentVertical(50):getInnerContainer():getPositionY()", "-100"},
        {"rawequal(view:scrollToTop(1, nil), view)", "true"},
        {"tostring(view:setBounceEnabled(true):isBounceEnabled()) .. ' ' .. "
         "tostring(view:setInertiaScrollEnabled(false):isInertiaScrollEnabled())",
         "true false"},
        {"#list:getItems() .. ' ' .. tolua.type(list:getItems()[2]) .. ' ' .. tolua.type(list:getItems()[3])",
         "3 ktui.Button ktui.Text"},
        {"list:getIndex(text) .. ' ' .. list:getIndex(nil) .. ' ' .. list:getItemsMargin()", "2 -1 4"},
        {"tostring(list:getItem(-1)) .. ' ' .. tostring(list:getItem(3))", "nil nil"},
        {"rawequal(list:setItemModel(nil), list)", "true"},
        {"list:setItemModel(ktui.Widget:create()):insertDefaultItem(3):pushBackDefaultItem():removeItem(9):"
         "removeLastItem():getItems()[4] ~= nil",
         "true"},
        {"#ktui.ListView:create():getItems() .. ' ' .. #ktui.PageView:create():getPages()", "0 0"},
        {"list:setDirection(2):getDirection()", "2"},
        {"#pager:getPages() .. ' ' .. tolua.type(pager:getPage(0)) .. ' ' .. tostring(pager:getPage(2))",
         "2 ktui.Layout nil"},
        {"rawequal(pager:addPage(nil):removePage(nil), pager) and #pager:getPages()", "2"},
        {"pager:scrollToPage(1):getCurPageIndex()", "1"},
        {"pager:setCustomScrollThreshold(30):getCustomScrollThreshold()", "30"},
        {"tolua.type(ktui.ScrollView:createInstance()) .. ' ' .. tolua.type(ktui.ListView:createInstance()) .. ' ' .. "
         "tolua.type(ktui.PageView:createInstance())",
         "ktui.ScrollView ktui.ListView ktui.PageView"},
        {"type(pager.jumpToTop)", "nil"},
    });
    // The scroll view's setDirection on a list view runs the list's own
    // setter, which lays the items out along the new axis.
    ASSERT_EQ("", lua.run("ktui.ScrollView.setDirection(list, 1) list:refreshView()"));
    // The direction was 2 after the rows above, so reading 1 proves the change. Since y grows
    // upwards, the first item of a vertical list has the larger y.
    EXPECT_EQ("1 true", lua.eval("list:getDirection() .. ' ' .. tostring(list:getItems()[1]:getPositionY() > "
                                 "list:getItems()[2]:getPositionY())"));
    frames(1);
}

// An insert needs an item, at a position from 0 up to the item count: others
// raise the invalid-arguments error and leave the list as it was.
TEST_F(LuaUIWidgetBindingsTest, ListInsertsWithoutAnItemOrOutsideTheListRaise)
{
    // One item makes 0 and 1 the valid insert positions. The model is set so that
    // insertDefaultItem fails below for its position and not for want of a model.
    ASSERT_EQ("", lua.run(R"(
        list = ktui.ListView:create():setItemModel(ktui.Widget:create())
        list:pushBackCustomItem(ktui.Widget:create())
    )"));
    // Positions -1 and 2 lie just outside the valid range on either side. The second argument of
    // scrollToTop may be nil, as an earlier test shows, but a number is refused.
    expectErrors({
        {"list:pushBackCustomItem(nil)", "invalid arguments in function 'lua_kite_ui_ListView_pushBackCustomItem'"},
        {"list:insertCustomItem(nil, 0)", "invalid arguments in function 'lua_kite_ui_ListView_insertCustomItem'"},
        {"list:insertCustomItem(ktui.Widget:create(), -1)",
         "invalid arguments in function 'lua_kite_ui_ListView_insertCustomItem'"},
        {"list:insertCustomItem(ktui.Widget:create(), 2)",
         "invalid arguments in function 'lua_kite_ui_ListView_insertCustomItem'"},
        {"list:insertDefaultItem(-1)", "invalid arguments in function 'lua_kite_ui_ListView_insertDefaultItem'"},
        {"list:insertDefaultItem(2)", "invalid arguments in function 'lua_kite_ui_ListView_insertDefaultItem'"},
        {"list:insertCustomItem(ktui.Widget:create())",
         "ktui.ListView:insertCustomItem has wrong number of arguments: 1, was expecting 2 \n"},
        {"view = ktui.ScrollView:create() view:scrollToTop(1, 1)",
         "invalid arguments in function 'lua_kite_ui_ScrollView_scrollToTop'"},
        {"ktui.ScrollView:create():scrollToTop()",
         "ktui.ScrollView:scrollToTop has wrong number of arguments: 0, was expecting 2 \n"},
        {"ktui.ListView:create(1)", "ktui.ListView:create has wrong number of arguments: 1, was expecting 0\n "},
        {"ktui.PageView:create():insertPage(ktui.Layout:create(), 'x')",
         "invalid arguments in function 'lua_kite_ui_PageView_insertPage'"},
    });
    // The count is still 1, so no refused insert got in. The chain below then inserts at 1, the
    // end of a one-item list, at 0, and at 3, again the end, giving 4 items.
    EXPECT_EQ("1", lua.eval("#list:getItems()"));
    // The ends of the range are accepted.
    EXPECT_EQ("4", lua.eval("#list:insertCustomItem(ktui.Widget:create(), 1):insertDefaultItem(0)"
                            ":insertCustomItem(ktui.Widget:create(), 3):getItems()"));
}

} // namespace
} // namespace test
} // namespace kite
