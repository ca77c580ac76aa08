// The older script classes "kt.LabelTTF" and "kt.LabelBMFont": an old script
// makes both, changes them and shows them in a running scene, where the
// read-back pixels show their text and the system-font label's colour,
// shadow and stroke; labels made by "new" take calls before they have text;
// misuse raises the error texts (matched as the end of the message) or, for
// a value that does not convert, does nothing.

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/2d/label/LabelBMFont.h"
#include "kite/2d/label/LabelTTF.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace kite {
namespace test {
namespace {

// A grey scene "scene" running, with the system-font label "ttf" (red "KITE",
// 32 points) in the upper half of the view and the bitmap-font label "bm"
// ("AB": a red and a blue rectangle in the fixture font) in the lower half.
const char* kOldLabelScene = R"(
    d = kt.Director:getInstance()
    d:setClearColor({r = 0.5, g = 0.5, b = 0.5, a = 1})
    scene = kt.Scene:create()
    d:runWithScene(scene)
    ttf = kt.LabelTTF:create('Kite', 'Arial', 24)
    ttf:setString('KITE'):setFontSize(32):setFontFillColor({r = 255, g = 0, b = 0})
    ttf:setPosition({x = 128, y = 192})
    ttf:setName('old')
    scene:addChild(ttf)
    bm = kt.LabelBMFont:create('AB', fonts .. 'basic.fnt')
    bm:setPosition({x = 128, y = 64})
    scene:addChild(bm)
)";

using OldLabelPixelTest = std::function<bool(const uint8_t*)>;

// Takes one pixel of four bytes and looks at the first three; the fourth is ignored. The grey
// background, about 128 in each channel, passes none of these colour tests, so a count covers
// drawn content only.
bool oldLabelRed(const uint8_t* p)
{
    // The limits leave out blended edge pixels: red covering half of a grey pixel gives about
    // (191, 64, 64), which fails both the 200 and the 60 limit. Counts are therefore of solid
    // pixels, and the expected minimums in the tests are set for those.
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
}

// Matches the stroke colour the scripts use as well as the letter "B" of the bitmap font, so a
// test has to know which of the two can be in the half it reads.
bool oldLabelBlue(const uint8_t* p)
{
    return p[0] < 60 && p[1] < 60 && p[2] > 200;
}

// Matches text recoloured by a script and the letter "V" of the bitmap font. The scene starts
// without green in either half.
bool oldLabelGreen(const uint8_t* p)
{
    return p[0] < 60 && p[1] > 200 && p[2] < 60;
}

// Near black: only a shadow is, on the grey background.
bool oldLabelDark(const uint8_t* p)
{
    // All three channels must be low, so neither red text nor a blue stroke counts. Black at half
    // strength over the grey gives about 64 and is not counted either.
    return p[0] < 40 && p[1] < 40 && p[2] < 40;
}

// Each test starts with a fresh scene whose Lua globals (d, scene, ttf, bm, fonts) stay available
// to the scripts in the test body. A test changes the labels through Lua, draws with frames() and
// then counts pixels; a change cannot be seen in the read-back before a frame has been drawn.
class LuaDeprecatedLabelBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the scripts below would run on a fixture that is half set up.
        if (HasFatalFailure())
            return;
        // Has to run before the scene script, which joins fonts with a file name; joining nil
        // would raise an error there. The slash at the end lets scripts append the bare name.
        // run() gives the error text, so an empty string means success.
        ASSERT_EQ("", lua.run(std::string("fonts = '") + KITE_TEST_DATA_DIR + "/2d/fonts/'"));
        ASSERT_EQ("", lua.run(kOldLabelScene));
    }

    // The pixels of a half of the view (upper: the system-font label's) that pass the test.
    static int countIn(bool upper, const OldLabelPixelTest& test)
    {
        const int h = GLTestContext::kHeight / 2;
        // Rows count from the bottom as in OpenGL, so the upper half starts at y = h and the lower
        // half at 0.
        const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, upper ? h : 0, GLTestContext::kWidth, h);
        int count = 0;
        // Steps over whole pixels of four bytes. With 8 bytes, i takes 0 and 4, and the last byte
        // read is 7. Adding 3 on the left, rather than subtracting from the unsigned size, keeps
        // an empty vector from wrapping round: it gives a count of 0.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += test(&pixels[i]) ? 1 : 0;
        return count;
    }
};

// The steps build on each other: each script starts from the label as the step before left it, and
// a frame is drawn before the pixels are counted.
TEST_F(LuaDeprecatedLabelBindingsTest, SystemFontLabelShowsItsTextColourShadowAndStroke)
{
    frames(2);
    EXPECT_GT(countIn(true, oldLabelRed), 50) << "the red text shows";
    // These two zeros are the baseline: dark or blue pixels found later must come from the shadow
    // or the stroke.
    EXPECT_EQ(0, countIn(true, oldLabelDark));
    EXPECT_EQ(0, countIn(true, oldLabelBlue));

    // The offset moves the shadow out from behind the letters; directly behind them the red text
    // would cover it.
    ASSERT_EQ("", lua.run("ttf:enableShadow({width = 3, height = -3}, 1, 0)"));
    frames(1);
    EXPECT_GT(countIn(true, oldLabelDark), 20) << "the black shadow shows";
    // The text has to stay visible with the shadow on, not be replaced by it.
    EXPECT_GT(countIn(true, oldLabelRed), 50);

    // The setters return the label, which is what lets the calls chain. Both changes fall into a
    // single frame, so the checks below show that one effect goes while the other comes.
    ASSERT_EQ("", lua.run("ttf:disableShadow():enableStroke({r = 0, g = 0, b = 255}, 3)"));
    frames(1);
    EXPECT_EQ(0, countIn(true, oldLabelDark)) << "the shadow is gone";
    EXPECT_GT(countIn(true, oldLabelBlue), 50) << "the blue stroke shows";

    // Both calls take an optional last flag, given here as false; the change must show in the next
    // frame all the same.
    ASSERT_EQ("", lua.run("ttf:disableStroke(false):setFontFillColor({r = 0, g = 255, b = 0}, false)"));
    frames(1);
    EXPECT_EQ(0, countIn(true, oldLabelBlue));
    // No red may remain: the new fill colour replaces the old text image completely.
    EXPECT_EQ(0, countIn(true, oldLabelRed));
    EXPECT_GT(countIn(true, oldLabelGreen), 50);
}

TEST_F(LuaDeprecatedLabelBindingsTest, SystemFontLabelReadsBackWhatTheScriptSet)
{
    // Each row is a Lua expression and the text it must give. Rows share ttf and run in order, so
    // the defaults are read before the later rows change dimensions, alignment and font. A
    // function called on the spot turns several statements into one expression. The first row also
    // shows that a child fetched through the scene keeps its own class instead of becoming a plain
    // node.
    expectValues({
        {"tolua.type(ttf) .. ' ' .. tolua.type(scene:getChildByName('old'))", "kt.LabelTTF kt.LabelTTF"},
        {"ttf:getString() .. ' ' .. ttf:getFontSize() .. ' ' .. ttf:getFontName()", "KITE 32 Arial"},
        // create centres the text by default, initWithString does not.
        {"ttf:getHorizontalAlignment() .. ' ' .. ttf:getVerticalAlignment() .. ' ' .. sizeText(ttf:getDimensions())",
         "1 0 0 0"},
        {"(function() local l = kt.LabelTTF:create() l:initWithString('a', 'Arial', 12) "
         "return l:getHorizontalAlignment() .. ' ' .. l:getVerticalAlignment() end)()",
         "0 0"},
        {"(function() local l = kt.LabelTTF:create('a', 'Arial', 12, {width = 60, height = 20}, 2, 1) "
         "return l:getHorizontalAlignment() .. ' ' .. l:getVerticalAlignment() .. ' ' .. sizeText(l:getDimensions()) end)()",
         "2 1 60 20"},
        {"(function() ttf:setDimensions({width = 100, height = 40}):setHorizontalAlignment(0):setVerticalAlignment(2) "
         "return sizeText(ttf:getDimensions()) .. ' ' .. ttf:getHorizontalAlignment() .. ' ' .. ttf:getVerticalAlignment() end)()",
         "100 40 0 2"},
        {"(function() ttf:setFontName('Courier') return ttf:getFontName() end)()", "Courier"},
        {"blendText(ttf:setBlendFunc({src = 1, dst = 771}):getBlendFunc())", "1 771"},
        {"ttf:setFlippedX(true):setFlippedY(true) == ttf", "true"},
    });
}

TEST_F(LuaDeprecatedLabelBindingsTest, TextDefinitionGoesInAndComesBack)
{
    // One definition table is used in three ways: set on the visible label, passed to a creator,
    // and passed to an init call in the table of values below. Fields the script leaves alone,
    // such as shadowEnabled, must come back unchanged.
    ASSERT_EQ("", lua.run(R"(
        def = ttf:getTextDefinition()
        def.fontName = 'Courier'
        def.fontSize = 20
        def.fontFillColor = {r = 0, g = 255, b = 0}
        def.strokeEnabled = true
        def.strokeColor = {r = 0, g = 0, b = 255}
        def.strokeSize = 2
        ttf:setTextDefinition(def)
        back = ttf:getTextDefinition()
        made = kt.LabelTTF:createWithFontDefinition('made', def)
    )"));
    expectValues({
        {"back.fontName .. ' ' .. back.fontSize .. ' ' .. colourText(back.fontFillColor)", "Courier 20 0 255 0"},
        {"tostring(back.strokeEnabled) .. ' ' .. colourText(back.strokeColor) .. ' ' .. back.strokeSize",
         "true 0 0 255 2"},
        {"tostring(back.shadowEnabled)", "false"},
        {"tolua.type(made) .. ' ' .. made:getString() .. ' ' .. made:getTextDefinition().fontSize", "kt.LabelTTF made 20"},
        {"(function() local l = kt.LabelTTF:create() return tostring(l:initWithStringAndTextDefinition('x', def)) "
         ".. ' ' .. l:getString() .. ' ' .. l:getTextDefinition().fontName end)()",
         "true x Courier"},
    });
    frames(1);
    // The made label and the one in the table are never added to the scene, so these pixels belong
    // to ttf. The minimum is lower than in the first test because the text is 20 points instead of
    // 32 and the stroke 2 wide instead of 3.
    EXPECT_GT(countIn(true, oldLabelGreen), 30) << "the definition's colour shows";
    EXPECT_GT(countIn(true, oldLabelBlue), 30) << "and its stroke";
}

TEST_F(LuaDeprecatedLabelBindingsTest, BitmapFontLabelShowsItsLettersAndReadsBack)
{
    frames(2);
    EXPECT_GT(countIn(false, oldLabelRed), 60) << "A";
    EXPECT_GT(countIn(false, oldLabelBlue), 60) << "B";
    // Baseline for the "V" drawn further down, which is the first green in this half.
    EXPECT_EQ(0, countIn(false, oldLabelGreen));

    // "AB" has letters 0 and 1, so index 5 gives nil, as does creating a label from a font file
    // that does not exist. The row with setWidth(5) leaves width, alignment and line breaking
    // changed on bm; the script after the table sets them back before pixels are counted again.
    expectValues({
        {"bm:getString() .. ' ' .. bm:getFntFile():match('basic.fnt$')", "AB basic.fnt"},
        {"tolua.type(bm:getLetter(0)) .. ' ' .. tostring(bm:getLetter(5))", "kt.Sprite nil"},
        {"tostring(kt.LabelBMFont:create('A', fonts .. 'missing.fnt'))", "nil"},
        {"tolua.type(kt.LabelBMFont:create()) .. ' ' .. kt.LabelBMFont:create():getString()", "kt.LabelBMFont "},
        {"tostring(bm:setOpacityModifyRGB(true):isOpacityModifyRGB()) .. ' ' .. "
         "tostring(bm:setOpacityModifyRGB(false):isOpacityModifyRGB())",
         "true false"},
        {"blendText(bm:setBlendFunc({src = 770, dst = 771}):getBlendFunc())", "770 771"},
        {"bm:setWidth(5):setAlignment(2):setLineBreakWithoutSpace(true) == bm", "true"},
        {"(function() local l = kt.LabelBMFont:create('AV', fonts .. 'basic.fnt', 100, 1, {x = 0, y = 0}) "
         "return l:getString() end)()",
         "AV"},
    });

    // "V" is the green rectangle.
    ASSERT_EQ("", lua.run("bm:setString('V'):setWidth(0):setAlignment(0):setLineBreakWithoutSpace(false)"));
    frames(1);
    EXPECT_EQ(0, countIn(false, oldLabelRed));
    EXPECT_GT(countIn(false, oldLabelGreen), 60);
    // Changes the font file of a label that is already showing, then its text. The half held only
    // "V" before, so blue pixels can only come from "B" drawn with the new font.
    ASSERT_EQ("", lua.run("bm:setFntFile(fonts .. 'basic-binary.fnt', {x = 0, y = 0}):setString('B')"));
    frames(1);
    EXPECT_GT(countIn(false, oldLabelBlue), 60);
}

TEST_F(LuaDeprecatedLabelBindingsTest, LabelsMadeByNewTakeCallsBeforeTheirText)
{
    // A label made by its constructor alone has no text to change yet: the
    // calls do nothing and the getters give defaults, until initWithString.
    ASSERT_EQ("", lua.run(R"(
        t = kt.LabelTTF:new()
        t:setString('x'):setFontSize(30):setDimensions({width = 5, height = 5}):enableShadow({width = 1, height = 1}, 1, 1)
        t:enableStroke({r = 1, g = 2, b = 3}, 1):setFontFillColor({r = 1, g = 2, b = 3}):setFlippedX(true)
        t:setTextDefinition({fontName = 'Arial'}):setBlendFunc({src = 1, dst = 0}):setHorizontalAlignment(2)
        before = table.concat({tolua.type(t), '[' .. t:getString() .. ']', t:getFontSize(), sizeText(t:getDimensions()),
            t:getTextDefinition().fontSize, '[' .. t:getFontName() .. ']', blendText(t:getBlendFunc())}, ' ')
        ttfInit = t:initWithString('Hi', 'Arial', 20)
        t:setPosition({x = 60, y = 60})
        scene:addChild(t)
        b = kt.LabelBMFont:new()
        b:setString('A'):setWidth(3):setAlignment(1):setFntFile(fonts .. 'basic.fnt')
        bmBefore = '[' .. b:getString() .. '] ' .. tostring(b:getLetter(0)) .. ' ' .. tostring(b:isOpacityModifyRGB())
        bmInit = b:initWithString('B', fonts .. 'basic.fnt')
        b:setPosition({x = 200, y = 200})
        scene:addChild(b)
    )"));
    // The brackets make an empty string visible. In "before", the zeros are the font size, the
    // width and height, and the definition's font size, although 30 and 5 by 5 had been set; the
    // blend stays 1 771. Early calls are dropped, not saved up: after initWithString the
    // horizontal alignment is 0, not the 2 set earlier.
    expectValues({
        {"before", "kt.LabelTTF [] 0 0 0 0 [] 1 771"},
        {"tostring(ttfInit) .. ' ' .. t:getString() .. ' ' .. t:getFontSize() .. ' ' .. t:getHorizontalAlignment()",
         "true Hi 20 0"},
        {"bmBefore", "[] nil false"},
        {"tostring(bmInit) .. ' ' .. b:getString() .. ' ' .. tolua.type(b:getLetter(0))", "true B kt.Sprite"},
    });
    frames(1);
    // The label b stands at y = 200, in the upper half, where the scene itself has only red text,
    // so blue there is its letter "B".
    EXPECT_GT(countIn(true, oldLabelBlue), 60) << "the bitmap-font label made by new shows its letter";
}

TEST_F(LuaDeprecatedLabelBindingsTest, MisuseRaisesTheErrorTexts)
{
    ASSERT_EQ("", lua.run("gone = kt.LabelTTF:create('x', 'Arial', 10)"));
    // Nothing but the script holds this label, so draining the pool destroys it while the Lua
    // global "gone" still refers to it. The last row of the error table needs that state; ttf and
    // bm live on because the scene holds them.
    drainPool();
    // The counts leave out the receiver and name the smallest accepted number, so disableStroke
    // reports 0 although it also takes one flag. For create, arguments of the wrong type end in
    // the same message as a wrong count, hence "3, was expecting 3". The endings differ too: none
    // for create, a line break then a space for createWithFontDefinition, a space then a line
    // break for new and the methods. They are part of the match.
    expectErrors({
        {"kt.LabelTTF:create('a', 'Arial')", "kt.LabelTTF:create has wrong number of arguments: 2, was expecting 3"},
        {"kt.LabelTTF:create('a', 'Arial', 'big')",
         "kt.LabelTTF:create has wrong number of arguments: 3, was expecting 3"},
        {"kt.LabelTTF:create('a', 'Arial', 1, {width = 1, height = 1}, 0, 0, 0)",
         "kt.LabelTTF:create has wrong number of arguments: 7, was expecting 3"},
        {"kt.LabelBMFont:create('a')", "kt.LabelBMFont:create has wrong number of arguments: 1, was expecting 2"},
        {"kt.LabelBMFont:create({}, fonts .. 'basic.fnt')",
         "kt.LabelBMFont:create has wrong number of arguments: 2, was expecting 2"},
        {"kt.LabelTTF:createWithFontDefinition('a')",
         "kt.LabelTTF:createWithFontDefinition has wrong number of arguments: 1, was expecting 2\n "},
        {"kt.LabelTTF:new(1)", "kt.LabelTTF:new has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.LabelBMFont:new(1, 2)", "kt.LabelBMFont:new has wrong number of arguments: 2, was expecting 0 \n"},
        {"ttf:setString()", "kt.LabelTTF:setString has wrong number of arguments: 0, was expecting 1 \n"},
        {"ttf:enableShadow({width = 1, height = 1}, 1)",
         "kt.LabelTTF:enableShadow has wrong number of arguments: 2, was expecting 3 \n"},
        {"ttf:enableStroke({r = 0, g = 0, b = 0}, 1, true, 1)",
         "kt.LabelTTF:enableStroke has wrong number of arguments: 4, was expecting 2 \n"},
        {"ttf:disableStroke(true, 1)", "kt.LabelTTF:disableStroke has wrong number of arguments: 2, was expecting 0 \n"},
        {"ttf:getFontSize(1)", "kt.LabelTTF:getFontSize has wrong number of arguments: 1, was expecting 0 \n"},
        {"ttf:initWithString('a', 'Arial')",
         "kt.LabelTTF:initWithString has wrong number of arguments: 2, was expecting 3 \n"},
        {"bm:setFntFile()", "kt.LabelBMFont:setFntFile has wrong number of arguments: 0, was expecting 1 \n"},
        {"bm:initWithString('A', fonts .. 'basic.fnt', 0, 0, {x = 0, y = 0}, 1)",
         "kt.LabelBMFont:initWithString has wrong number of arguments: 6, was expecting 2 \n"},
        {"bm:getLetter()", "kt.LabelBMFont:getLetter has wrong number of arguments: 0, was expecting 1 \n"},
        {"ttf:setBlendFunc(5)", "invalid arguments in function 'lua_kite_LabelTTF_setBlendFunc'"},
        {"bm:setBlendFunc('x')", "invalid arguments in function 'lua_kite_LabelBMFont_setBlendFunc'"},
        // The receiver: a label of the other class, nil, a destroyed label.
        {"kt.LabelTTF.setString(bm, 'x')", "invalid arguments in function 'lua_kite_LabelTTF_setString'"},
        {"kt.LabelBMFont.getString(ttf)", "invalid arguments in function 'lua_kite_LabelBMFont_getString'"},
        {"kt.LabelTTF.getFontSize(nil)", "invalid arguments in function 'lua_kite_LabelTTF_getFontSize'"},
        {"gone:getString()", "invalid arguments in function 'lua_kite_LabelTTF_getString'"},
    });
    // A value that does not convert changes nothing and returns nothing.
    expectValues({
        {"select('#', ttf:setFontSize('big')) .. ' ' .. ttf:getFontSize()", "0 32"},
        {"select('#', ttf:setString({})) .. ' ' .. ttf:getString()", "0 KITE"},
        {"select('#', ttf:setDimensions(3)) .. ' ' .. sizeText(ttf:getDimensions())", "0 0 0"},
        {"select('#', bm:getLetter('first'))", "0"},
        {"select('#', bm:setString({})) .. ' ' .. bm:getString()", "0 AB"},
    });
}

TEST_F(LuaDeprecatedLabelBindingsTest, TypeMapsNameBothClasses)
{
    EXPECT_EQ("kt.LabelTTF", findLuaTypeForClass("LabelTTF"));
    EXPECT_EQ("kt.LabelBMFont", findLuaTypeForClass("LabelBMFont"));
    // The name from typeid depends on the compiler, so it is asked for here rather than written
    // out as a literal.
    EXPECT_EQ("kt.LabelTTF", findLuaTypeForRtti(typeid(LabelTTF).name()));
    EXPECT_EQ("kt.LabelBMFont", findLuaTypeForRtti(typeid(LabelBMFont).name()));
    // Node methods reach both through their base.
    EXPECT_EQ("true true", lua.eval("tostring(bm:getParent() == scene) .. ' ' .. tostring(kt.Node.getName(ttf) == 'old')"));
}

} // namespace
} // namespace test
} // namespace kite
