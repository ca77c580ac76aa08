// Module "ktui": a script builds a screen of layouts, buttons, check boxes,
// images and texts with chained setters and the frames show it; values cross
// with the conversions of the binding frame; misuse raises the fixed error
// texts (matched as the end of the message); returned objects carry their
// run-time type; widgets made by "new" (constructor only) are refused by the
// bindings and never crash; registering again keeps what others stored.

#include "tests/scripting/lua/LuaSceneBindingFixture.h"
#include "tests/ui/UITestKit.h"

#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/ui/UIButton.h"
#include "kite/ui/UICheckBox.h"
#include "kite/ui/UIImageView.h"
#include "kite/ui/layout/UILayout.h"
#include "kite/ui/text/UIText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

// Each test runs a Lua chunk that leaves its objects in global variables, then checks them from
// several sides: Lua expressions compared as text, native pointers fetched from those globals, and
// pixels read back after frames have run. The fixture registers the module before each test and
// publishes the paths dataDir and fontFile, so the chunks depend on SetUp having finished. Objects
// stay in the globals between the rows of a table, and some rows build on the state an earlier row
// left. The function declared here is called directly just by the test that registers twice;
// elsewhere register_ui_moudle is the entry point.
int register_all_kite_ui(lua_State* L);

namespace kite {
namespace test {
namespace {

// Ends in a slash because the scripts append bare file names to it with the Lua concatenation
// operator.
const std::string kUiBindingData = std::string(KITE_TEST_DATA_DIR) + "/ui/";
// An absolute path outside the test data, so the machine that runs the tests needs this font
// installed. The pixel check of the title and the outline check both rely on a text built from a
// TrueType file.
const char* kUiBindingFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Adds the module registration, the two path globals and a pixel counter to the scene fixture,
// which supplies the Lua state, the frames and the row checkers used below.
class LuaUIBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // test the code below would go on with a Lua state that may not have been set up.
        if (HasFatalFailure())
            return;
        lua_State* L = lua.state();
        // Taken before registration so that a value left behind, or one popped too many, shows as
        // a difference afterwards.
        const int top = lua_gettop(L);
        // The 1 is the C++ return value and does not mean that one Lua value was left on the
        // stack; the next check requires the depth to be unchanged.
        ASSERT_EQ(1, register_ui_moudle(L));
        ASSERT_EQ(top, lua_gettop(L)) << "registration leaves the stack as it found it";
        // Lua copies the bytes of a pushed string, and setting the global pops it again, so each
        // push and set pair is balanced and the globals do not depend on the C++ constants.
        lua_pushstring(L, kUiBindingData.c_str());
        lua_setglobal(L, "dataDir");
        lua_pushstring(L, kUiBindingFont);
        lua_setglobal(L, "fontFile");
    }

    // How many pixels of the rectangle have exactly this colour.
    static int countColour(int x, int y, int w, int h, std::array<uint8_t, 3> colour)
    {
        // The buffer holds four bytes per pixel in the order red, green, blue, alpha. The 56 by 30
        // area used for the title gives 1680 pixels, or 6720 bytes.
        const std::vector<uint8_t> pixels = GLTestContext::readPixels(x, y, w, h);
        int count = 0;
        // Comparing i + 3 with the size keeps the unsigned arithmetic from wrapping on an empty
        // buffer, which size() - 3 would do. The sum adds 1 for a pixel whose three colour bytes
        // all match and 0 otherwise; alpha is ignored.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] == colour[0] && pixels[i + 1] == colour[1] && pixels[i + 2] == colour[2];
        return count;
    }
};

// The exact colours the pixel checks look for. They are compared without tolerance, so the sample
// points have to lie on flat areas and not on blended edges.
const std::array<uint8_t, 3> kUiGreen = {0, 255, 0};
const std::array<uint8_t, 3> kUiRed = {255, 0, 0};
const std::array<uint8_t, 3> kUiBlue = {0, 0, 255};
const std::array<uint8_t, 3> kUiWhite = {255, 255, 255};

TEST_F(LuaUIBindingsTest, ScriptBuildsAScreenThatTheFramesShow)
{
    // The run helper gives back the error text, and an empty one means the chunk finished. Each
    // setter in a chain must return its own object, or the next call in the chain raises an error
    // and the text is no longer empty.
    ASSERT_EQ("", lua.run(R"(
        scene = kt.Scene:create()
        kt.Director:getInstance():runWithScene(scene)
        root = ktui.Layout:create():setBackGroundColorType(1):setBackGroundColor({r = 0, g = 255, b = 0})
            :setContentSize({width = 256, height = 256})
        scene:addChild(root)
        button = ktui.Button:create(dataDir .. 'button-normal.png', dataDir .. 'button-pressed.png')
            :setTitleText('Go'):setTitleFontSize(10):setTitleColor({r = 0, g = 0, b = 0}):setPosition({x = 40, y = 40})
        check = ktui.CheckBox:create(dataDir .. 'checkbox-box.png', dataDir .. 'checkbox-cross.png')
            :setSelected(true):setPosition({x = 120, y = 40})
        image = ktui.ImageView:create(dataDir .. 'checkbox-box.png'):setScale9Enabled(true)
            :setContentSize({width = 64, height = 20}):setPosition({x = 200, y = 40})
        title = ktui.Text:create('Kite', fontFile, 24):setTextColor({r = 255, g = 255, b = 255, a = 255})
            :setPosition({x = 128, y = 150})
        row = ktui.Layout:create():setLayoutType(2):setContentSize({width = 200, height = 40})
            :setPosition({x = 10, y = 200})
        first = ktui.ImageView:create(dataDir .. 'button-normal.png')
        second = ktui.ImageView:create(dataDir .. 'checkbox-box.png')
        row:addChild(first)
        row:addChild(second)
        root:addChild(button):addChild(check):addChild(image):addChild(title):addChild(row)
    )"));
    // The frames have to run before any pixel is read, since the chunk only builds the tree and
    // nothing of it has been drawn yet.
    frames(2);

    // Chained setters reached the native widgets.
    auto* button = global<ui::Button>("button", "ktui.Button");
    auto* check = global<ui::CheckBox>("check", "ktui.CheckBox");
    auto* title = global<ui::Text>("title", "ktui.Text");
    // Stops here when a global holds no object of the expected type, because the lines below
    // dereference all three pointers.
    ASSERT_TRUE(button && check && title);
    EXPECT_EQ("Go", button->getTitleText());
    EXPECT_FLOAT_EQ(10.0f, button->getTitleFontSize());
    EXPECT_TRUE(check->isSelected());
    EXPECT_EQ("Kite", title->getString());
    EXPECT_EQ(24, title->getFontSize());
    EXPECT_EQ(ui::Text::Type::TTF, title->getType());

    // The point (5, 100) is left of the row, which starts at x = 10, and clear of the other
    // widgets, so nothing but the root can colour it.
    EXPECT_EQ(kUiGreen, rgbAt(5, 100)) << "the root layout's background colour";
    // The image is 32 by 16 and centred on (40, 40), so it covers x 24 to 56 and y 32 to 48. The
    // sample sits 3 pixels inside the lower-left corner, away from the black title in the middle.
    EXPECT_EQ(kUiRed, rgbAt(27, 35)) << "the button's normal image";
    // The box is 32 by 32 around (120, 40), so its lower-left corner is (104, 24). This sample is
    // 3 pixels inside that corner, where the cross does not cover it, and the next one is at the
    // centre, where it does.
    EXPECT_EQ(kUiBlue, rgbAt(107, 27)) << "the check box's box";
    EXPECT_EQ(kUiRed, rgbAt(120, 40)) << "the selected check box's cross";
    // Stretched to 64 points the image covers x 168 to 232. At its natural width of 32 it would
    // begin at x = 184 and this point would still be green, so blue here proves the stretch.
    EXPECT_EQ(kUiBlue, rgbAt(170, 33)) << "the nine-slice image stretched to 64 points";
    // With a height of 20 the image ends at y = 50. At its natural height of 32 it would reach y =
    // 56 and cover this point, so green proves that the height was reduced as well.
    EXPECT_EQ(kUiGreen, rgbAt(200, 55)) << "above the 20-point image";
    // The rectangle is centred on the title's position (128, 150). Glyph edges blend with the
    // green behind them, so only the inner pixels are pure white and a lower bound is used where
    // an exact number would depend on font rendering.
    EXPECT_GT(countColour(100, 135, 56, 30, kUiWhite), 20) << "the TrueType title";
    // The horizontal layout put its second child to the right of the first.
    EXPECT_EQ("true", lua.eval("second:getPositionX() >= first:getPositionX() + 32"));
    // The row starts at (10, 200), is 40 high, and places its 32 by 16 first child at the top
    // left. The centre of that child is therefore 16 to the right and 8 below the top edge, at
    // (26, 232).
    EXPECT_EQ(kUiRed, rgbAt(10 + 16, 200 + 40 - 8));
}

TEST_F(LuaUIBindingsTest, ValuesCrossWithTheFrameConversions)
{
    ASSERT_EQ("", lua.run(R"(
        w = ktui.Widget:create()
        l = ktui.Layout:create()
        t = ktui.Text:create('a', fontFile, 10)
        b = ktui.Button:create()
    )"));
    // Fractions are cut off, so 3.7 becomes 3. Opacities wrap into one byte: 300 - 256 = 44, and
    // -1 gives 255. A field left out of a table reads as 0, except alpha, which reads as 255. Nil
    // counts as false for a flag and as empty text for a string. Numeric strings pass as numbers
    // and numbers pass as strings. The insets row pins the zeros that a button created without an
    // image hands back, whatever rectangle was given.
    expectValues({
        {"w:setActionTag(3.7):getActionTag()", "3"},
        {"w:setActionTag('12'):getActionTag()", "12"},
        {"pointText(w:setSizePercent({x = 0.5}):getSizePercent())", "0.5 0"},
        {"tostring(w:setEnabled(nil):isEnabled())", "false"},
        {"tostring(w:setEnabled(true):isEnabled())", "true"},
        {"w:setCallbackName('onGo'):setCallbackType('Click'):getCallbackName() .. w:getCallbackType()", "onGoClick"},
        {"l:setBackGroundImageOpacity(300):getBackGroundImageOpacity()", "44"},
        {"l:setBackGroundColorOpacity(-1):getBackGroundColorOpacity()", "255"},
        {"colourText(l:setBackGroundColor({r = 10}):getBackGroundColor())", "10 0 0"},
        {"colourText(l:setBackGroundColor({r = 1}, {g = 2}):getBackGroundStartColor()) .. ' ' .. "
         "colourText(l:getBackGroundEndColor())",
         "1 0 0 0 2 0"},
        {"t:setFontSize(12.9):getFontSize()", "12"},
        {"t:setString(42):getString()", "42"},
        {"'[' .. t:setString(nil):getString() .. ']'", "[]"},
        {"t:setTextColor({r = 10}):getTextColor().a", "255"},
        {"b:setZoomScale(0.25):getZoomScale()", "0.25"},
        {"rectText(b:setCapInsetsNormalRenderer({x = 1, y = 2, width = 3, height = 4}):getCapInsetsNormalRenderer())",
         "0 0 0 0"},
        {"tostring(b:setScale9Enabled(true):isScale9Enabled())", "true"},
    });
    // Default arguments take the native defaults.
    ASSERT_EQ("", lua.run("b:loadTextures(dataDir .. 'button-normal.png', dataDir .. 'button-pressed.png')"
                          " t:enableShadow() t:enableOutline({r = 1, g = 2, b = 3, a = 255})"));
    auto* button = global<ui::Button>("b", "ktui.Button");
    ASSERT_TRUE(button);
    // The texture kind was left out of the call, so this width, which is that of the button-normal
    // image, shows that the default treats the names as files.
    EXPECT_FLOAT_EQ(32.0f, button->getVirtualRendererSize().width) << "the normal image of loadTextures";
}

// Default arguments and overloads reach the native forms they stand for:
// texture kind 0 loads files, 1 sprite frames.
TEST_F(LuaUIBindingsTest, DefaultsAndOverloadsReachTheNativeForms)
{
    // The sprite sheet has to be in the frame cache first, because the calls with a final 1 look
    // up 'slice9-plain.png' by frame name and not on disk.
    ASSERT_EQ("", lua.run(R"(
        kt.SpriteFrameCache:getInstance():addSpriteFrames(dataDir .. 'slice9-sheet.plist')
        local box, cross = dataDir .. 'checkbox-box.png', dataDir .. 'checkbox-cross.png'
        file = ktui.Layout:create():setBackGroundImage(dataDir .. 'slice9.png')
        frame = ktui.Layout:create():setBackGroundImage('slice9-plain.png', 1)
        none = ktui.Button:create()
        one = ktui.Button:create(dataDir .. 'button-normal.png')
        four = ktui.Button:create('slice9-plain.png', '', '', 1)
        two = ktui.CheckBox:create(box, cross)
        five = ktui.CheckBox:create(box, box, cross, box, cross)
        six = ktui.CheckBox:create('slice9-plain.png', '', '', '', '', 1)
        image = ktui.ImageView:create('slice9-plain.png', 1)
        shadow = ktui.Text:create('a', fontFile, 10):enableShadow()
        red = ktui.Text:create('a', fontFile, 10):enableShadow({r = 255, a = 255})
        outline = ktui.Text:create('a', fontFile, 10):enableOutline({b = 255})
        plain = ktui.Text:create('a', fontFile, 10):enableShadow():disableEffect()
    )"));
    // The sources differ in size, so the size tells which one was used: slice9.png is 40 by 24,
    // the frame slice9-plain.png is 46 by 28, the button image 32 by 16 and the check box image 32
    // by 32. A call that took the wrong overload would show another size.
    expectValues({
        {"sizeText(file:getBackGroundImageTextureSize())", "40 24"},
        {"sizeText(frame:getBackGroundImageTextureSize())", "46 28"},
        {"sizeText(none:getVirtualRendererSize())", "0 0"},
        {"sizeText(one:getVirtualRendererSize())", "32 16"},
        {"sizeText(four:getVirtualRendererSize())", "46 28"},
        {"sizeText(two:getVirtualRendererSize()) .. ' ' .. sizeText(five:getVirtualRendererSize())", "32 32 32 32"},
        {"sizeText(six:getVirtualRendererSize())", "46 28"},
        {"sizeText(image:getVirtualRendererSize())", "46 28"},
    });
    // One expectation per text: the Lua global that holds it, whether its shadow is on, and the
    // red part of the shadow colour on a scale from 0 to 1, so 255 in the script is 1.0 here.
    struct ShadowRow
    {
        const char* name;
        bool shadow;
        float red;
    };
    for (const ShadowRow& row : {ShadowRow {"shadow", true, 0.0f}, ShadowRow {"red", true, 1.0f},
                                 ShadowRow {"plain", false, 0.0f}}) {
        auto* text = global<ui::Text>(row.name, "ktui.Text");
        ASSERT_TRUE(text) << row.name;
        // The renderer comes back as a base class pointer. The cast is unchecked and relies on a
        // Text drawing itself through a Label.
        auto* label = static_cast<Label*>(text->getVirtualRenderer());
        EXPECT_EQ(row.shadow, label->isShadowEnabled()) << row.name;
        // After disableEffect there is no active shadow whose offset and colour could be compared,
        // so the flag alone is checked for that row.
        if (!row.shadow)
            continue;
        // No script gave an offset or a blur radius, so (2, -2) and 0 are the defaults. The "red"
        // row passed just a colour, which shows that the first argument can be set while the
        // others keep their defaults.
        EXPECT_FLOAT_EQ(2.0f, label->getShadowOffset().width) << row.name;
        EXPECT_FLOAT_EQ(-2.0f, label->getShadowOffset().height) << row.name;
        EXPECT_EQ(0, label->getShadowBlurRadius()) << row.name;
        EXPECT_FLOAT_EQ(row.red, label->getShadowColor().r) << row.name;
        EXPECT_FLOAT_EQ(1.0f, label->getShadowColor().a) << row.name;
    }
    auto* outline = global<ui::Text>("outline", "ktui.Text");
    ASSERT_TRUE(outline);
    // The script passed a colour and no size, so 1 is the default width. It is read from the font
    // configuration because the text was created from a font file.
    EXPECT_EQ(1, static_cast<Label*>(outline->getVirtualRenderer())->getTTFConfig().outlineSize) << "a TrueType outline";
}

TEST_F(LuaUIBindingsTest, ReturnedObjectsHaveTheirRunTimeType)
{
    ASSERT_EQ("", lua.run(R"(
        w = ktui.Widget:create()
        b = ktui.Button:create(dataDir .. 'button-normal.png'):setTitleText('x')
        r = ktui.RelativeLayoutParameter:create():setAlign(3):setRelativeName('me'):setRelativeToWidgetName('you')
    )"));
    // The order of the rows matters for w: its layout parameter is nil at first, is then set, and
    // the following row shows that passing nil returns the widget yet leaves the parameter in
    // place. The rawequal rows rely on one native object always arriving as the same Lua value; a
    // plain widget is its own renderer, while a button has a separate one. Cloning goes through
    // the method shared by all widgets, so the type of the copy must come from the object and not
    // from the declared return type.
    expectValues({
        {"tolua.type(b:clone())", "ktui.Button"},
        {"b:clone():getTitleText()", "x"},
        {"rawequal(w:getVirtualRenderer(), w)", "true"},
        {"tostring(rawequal(b:getVirtualRenderer(), b))", "false"},
        {"tostring(w:getLayoutParameter())", "nil"},
        {"tolua.type(w:setLayoutParameter(ktui.LinearLayoutParameter:create()):getLayoutParameter())",
         "ktui.LinearLayoutParameter"},
        {"rawequal(w:setLayoutParameter(nil), w) and tolua.type(w:getLayoutParameter())",
         "ktui.LinearLayoutParameter"},
        {"tolua.type(r:clone()) .. ' ' .. r:clone():getAlign() .. ' ' .. r:clone():getRelativeName() .. ' ' .. "
         "r:clone():getRelativeToWidgetName()",
         "ktui.RelativeLayoutParameter 3 me you"},
        {"tolua.type(r:createCloneInstance())", "ktui.RelativeLayoutParameter"},
        {"tolua.type(b:getTitleRenderer())", "kt.Label"},
        {"tolua.type(ktui.Text:createInstance())", "ktui.Text"},
        {"tolua.type(ktui.Layout:createInstance())", "ktui.Layout"},
        {"tostring(w:getCurrentFocusedWidget())", "nil"},
        {"tostring(w:findNextFocusedWidget(1, nil))", "nil"},
        // A dot call: the file name stands where the class table would.
        {"tolua.type(ktui.ImageView.create(dataDir .. 'checkbox-box.png'))", "ktui.ImageView"},
        {"ktui.LinearLayoutParameter:new():getLayoutType() .. ' ' .. ktui.LinearLayoutParameter:new():getGravity()",
         "1 0"},
        // Every widget class answers the widget methods, reaching its own overrides.
        {"tostring(b:setFlippedX(true):isFlippedX())", "true"},
    });
    // Checks the lookup from the native class name to the registered Lua type name directly,
    // without an object.
    EXPECT_EQ("ktui.Button", findLuaTypeForClass("Button"));
}

TEST_F(LuaUIBindingsTest, MisuseRaisesTheFixedTexts)
{
    ASSERT_EQ("", lua.run(R"(
        w = ktui.Widget:create()
        l = ktui.Layout:create()
        b = ktui.Button:create()
        t = ktui.Text:create()
        p = ktui.LayoutParameter:create()
    )"));
    // The count leaves out the receiver: a dot call with no argument gives 0 - 1 = -1, and one
    // with a single argument gives 0. Line ends and blanks are part of the match and differ by
    // kind: static calls end in a newline and a blank, instance methods in a blank and a newline,
    // and overloaded creates in neither. When no overload fits by type, the count text appears
    // even for a plausible count, as in Text:create with a table as third argument.
    expectErrors({
        {"ktui.Widget.create()", "ktui.Widget:create has wrong number of arguments: -1, was expecting 0\n "},
        {"ktui.Widget:create(1)", "ktui.Widget:create has wrong number of arguments: 1, was expecting 0\n "},
        {"ktui.Widget:new(1)", "ktui.Widget:Widget has wrong number of arguments: 1, was expecting 0 \n"},
        {"w:setEnabled()", "ktui.Widget:setEnabled has wrong number of arguments: 0, was expecting 1 \n"},
        {"w:setEnabled(true, 1)", "ktui.Widget:setEnabled has wrong number of arguments: 2, was expecting 1 \n"},
        {"w:setEnabled('x')", "invalid arguments in function 'lua_kite_ui_Widget_setEnabled'"},
        {"w:setActionTag({})", "invalid arguments in function 'lua_kite_ui_Widget_setActionTag'"},
        {"w:updateSizeAndPosition(5)",
         "ktui.Widget:updateSizeAndPosition has wrong number of arguments: 1, was expecting 0 \n"},
        {"ktui.Widget.enableDpadNavigation(true)",
         "ktui.Widget:enableDpadNavigation has wrong number of arguments: 0, was expecting 1\n "},
        {"w:findNextFocusedWidget(0, p)", "invalid arguments in function 'lua_kite_ui_Widget_findNextFocusedWidget'"},
        {"w:findNextFocusedWidget('up', nil)",
         "invalid arguments in function 'lua_kite_ui_Widget_findNextFocusedWidget'"},
        {"b:loadTextures('a')", "ktui.Button:loadTextures has wrong number of arguments: 1, was expecting 2 \n"},
        {"b:loadTextureNormal()", "ktui.Button:loadTextureNormal has wrong number of arguments: 0, was expecting 1 \n"},
        {"ktui.Button:create('a', 'b', 'c', 'd', 'e')",
         "ktui.Button:create has wrong number of arguments: 5, was expecting 0"},
        {"ktui.CheckBox:create('a', 'b', 'c', 'd')",
         "ktui.CheckBox:create has wrong number of arguments: 4, was expecting 2"},
        {"ktui.CheckBox:create('a')", "ktui.CheckBox:create has wrong number of arguments: 1, was expecting 2"},
        {"ktui.Text:createInstance(1)", "ktui.Text:createInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"ktui.Text:create('a', 'b')", "ktui.Text:create has wrong number of arguments: 2, was expecting 0"},
        {"ktui.Text:create('a', 'b', {})", "ktui.Text:create has wrong number of arguments: 3, was expecting 0"},
        {"t:disableEffect('x')", "ktui.Text:disableEffect has wrong number of arguments: 1, was expecting 0 \n"},
        {"t:enableOutline()", "ktui.Text:enableOutline has wrong number of arguments: 0, was expecting 1 \n"},
        {"t:enableShadow(1, 2, 3, 4)", "ktui.Text:enableShadow has wrong number of arguments: 4, was expecting 0 \n"},
        {"l:setBackGroundImage('x', {})", "invalid arguments in function 'lua_kite_ui_Layout_setBackGroundImage'"},
        {"l:setBackGroundColor({r = 1}, 2)",
         "ktui.Layout:setBackGroundColor has wrong number of arguments: 2, was expecting 1 \n"},
        {"ktui.CheckBox:create():addEventListener()",
         "'addEventListener' function of CheckBox has wrong number of arguments: 0, was expecting 1\n"},
        {"b:addClickEventListener()",
         "'addClickEventListener' function of Widget has wrong number of arguments: 0, was expecting 1\n"},
        // Nil and foreign objects, as receivers and as required arguments.
        {"p:copyProperties(nil)", "invalid arguments in function 'lua_kite_ui_LayoutParameter_copyProperties'"},
        {"p:copyProperties(w)", "invalid arguments in function 'lua_kite_ui_LayoutParameter_copyProperties'"},
        {"ktui.Widget.setEnabled(nil, true)", "invalid arguments in function 'lua_kite_ui_Widget_setEnabled'"},
        {"ktui.Widget.setEnabled({}, true)", "invalid arguments in function 'lua_kite_ui_Widget_setEnabled'"},
        {"ktui.Widget.setEnabled(kt.Node:create(), true)",
         "invalid arguments in function 'lua_kite_ui_Widget_setEnabled'"},
        {"ktui.Button.setTitleText(t, 'x')", "invalid arguments in function 'lua_kite_ui_Button_setTitleText'"},
        {"w:setLayoutParameter(b)", "invalid arguments in function 'lua_kite_ui_Widget_setLayoutParameter'"},
    });
    // The calling chunk's position stands in front of the text.
    EXPECT_EQ("[string \"x\"]:1: invalid arguments in function 'lua_kite_ui_Widget_setEnabled'",
              lua.eval("select(2, pcall(loadstring('w:setEnabled(\"x\")', 'x')))"));
    // The same widget received the refused setEnabled calls above, so its flag would show a value
    // that got through before the arguments were checked.
    auto* widget = global<ui::Widget>("w", "ktui.Widget");
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isEnabled()) << "a refused call changes nothing";
}

// Widgets made by "new" have run their constructor only. The "ktui" methods
// refuse them with the invalid-arguments error; the scene graph's own methods
// and the frames leave them alone instead of reaching missing renderers.
TEST_F(LuaUIBindingsTest, WidgetsMadeByNewAreRefusedAndNeverCrash)
{
    // The positions in this table are used further down: 1 Widget, 2 Layout, 3 Button, 4 CheckBox,
    // 5 ImageView, 6 Text. Size and position are set inside the loop through the scene graph's own
    // methods, and they must succeed for the chunk to return empty text.
    ASSERT_EQ("", lua.run(R"(
        scene = kt.Scene:create()
        kt.Director:getInstance():runWithScene(scene)
        root = ktui.Layout:create():setContentSize({width = 256, height = 256})
        scene:addChild(root)
        made = {ktui.Widget:new(), ktui.Layout:new(), ktui.Button:new(), ktui.CheckBox:new(),
                ktui.ImageView:new(), ktui.Text:new()}
        for _, w in ipairs(made) do
            root:addChild(w)
            w:setContentSize({width = 20, height = 20}):setPosition(30, 30)
        end
        bare = made[3]
    )"));
    frames(2);
    // Cloning the root has to work although its children were made by "new", while calling clone
    // on such a child directly is refused below.
    expectValues({
        {"tolua.type(bare)", "ktui.Button"},
        {"bare:getChildrenCount()", "0"},
        {"tolua.type(root:clone())", "ktui.Layout"},
        {"ktui.Button:create():getTitleText()", ""},
    });
    // The last row has a different text because addClickEventListener reports a bad receiver
    // itself, naming the Lua method and 'self' where the other rows name the binding function.
    expectErrors({
        {"bare:setEnabled(true)", "invalid arguments in function 'lua_kite_ui_Widget_setEnabled'"},
        {"bare:loadTextureNormal(dataDir .. 'button-normal.png')",
         "invalid arguments in function 'lua_kite_ui_Button_loadTextureNormal'"},
        {"bare:clone()", "invalid arguments in function 'lua_kite_ui_Widget_clone'"},
        {"made[6]:setString('x')", "invalid arguments in function 'lua_kite_ui_Text_setString'"},
        {"made[4]:setSelected(true)", "invalid arguments in function 'lua_kite_ui_CheckBox_setSelected'"},
        {"made[5]:loadTexture('x')", "invalid arguments in function 'lua_kite_ui_ImageView_loadTexture'"},
        {"made[2]:setLayoutType(1)", "invalid arguments in function 'lua_kite_ui_Layout_setLayoutType'"},
        {"bare:addClickEventListener(print)", "invalid 'self' in function 'ktui.Widget:addClickEventListener'"},
    });
    // One more frame after the refused calls shows that they left the tree in a state that can
    // still be drawn.
    frames(1);
}

TEST_F(LuaUIBindingsTest, ClickAndCheckBoxListenersCallLuaFunctions)
{
    // The listeners append to one shared table, so the order across the touch, click and check box
    // callbacks is recorded along with their arguments.
    ASSERT_EQ("", lua.run(R"(
        scene = kt.Scene:create()
        kt.Director:getInstance():runWithScene(scene)
        heard = {}
        button = ktui.Button:create(dataDir .. 'button-normal.png'):setTouchEnabled(true):setPosition({x = 40, y = 40})
        button:addTouchEventListener(function(sender, event) heard[#heard + 1] = tolua.type(sender) .. ' ' .. event end)
        button:addClickEventListener(function(sender) heard[#heard + 1] = 'click ' .. tostring(rawequal(sender, button)) end)
        check = ktui.CheckBox:create(dataDir .. 'checkbox-box.png', dataDir .. 'checkbox-cross.png')
            :setTouchEnabled(true):setPosition({x = 120, y = 40})
        check:addEventListener(function(sender, event) heard[#heard + 1] = tolua.type(sender) .. ' ' .. event end)
        scene:addChild(button)
        scene:addChild(check)
    )"));
    // Lets the new scene start running with the widgets in it before touches are sent.
    frames(1);
    UITouchInjector touches;
    touches.tap(Vec2(40, 40));
    touches.tap(Vec2(120, 40));
    touches.tap(Vec2(120, 40));
    // A tap is a press and a release without a move, so the button reports 0 and 2 but no 1, and
    // its click follows the release. The check box is tapped twice: the first tap selects it and
    // reports 0, the second deselects it and reports 1.
    EXPECT_EQ("ktui.Button 0,ktui.Button 2,click true,ktui.CheckBox 0,ktui.CheckBox 1",
              lua.eval("table.concat(heard, ',')"));
}

// Registering again (into the same state or into another one) keeps what
// other modules and scripts stored in the module table, the class tables and
// the class metatables, and the objects already made keep working.
TEST_F(LuaUIBindingsTest, RegisteringAgainKeepsWhatOthersStored)
{
    // The class metatable is found in the Lua registry under the type name. The function goes into
    // the one for ktui.Widget but is later called on a button, so the check also covers lookup
    // through the base class.
    ASSERT_EQ("", lua.run(R"(
        b = ktui.Button:create():setTitleText('kept')
        ktui.Extra = 'module entry'
        ktui.Button.helper = 'class entry'
        local mt = debug.getregistry()['ktui.Widget']
        mt.foreign = function() return 'metatable entry' end
    )"));
    lua_State* L = lua.state();
    // This lower-level function is handed the table to register into on top of the stack, here the
    // globals, and the caller pops that table afterwards. The call to register_ui_moudle further
    // down needs no such preparation.
    lua_getglobal(L, "_G");
    register_all_kite_ui(L);
    lua_pop(L, 1);
    ASSERT_EQ(1, register_ui_moudle(L));

    // A second state of its own.
    LuaStack* other = LuaStack::create();
    ASSERT_TRUE(other);
    // Registering into a second state must not disturb the first one, so the rows below all run in
    // the first state, on a button made before any of this.
    ASSERT_EQ(1, register_ui_moudle(other->getLuaState()));

    expectValues({
        {"ktui.Extra", "module entry"},
        {"ktui.Button.helper", "class entry"},
        {"b:foreign()", "metatable entry"},
        {"b:getTitleText()", "kept"},
        {"tolua.type(b:clone())", "ktui.Button"},
        {"type(b.addClickEventListener)", "function"},
        {"b:setTitleText('again'):getTitleText()", "again"},
    });
}

} // namespace
} // namespace test
} // namespace kite
