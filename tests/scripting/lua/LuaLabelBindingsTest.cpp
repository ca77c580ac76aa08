// The script class "kt.Label": a script builds labels from a system font, a
// TrueType font, a bitmap font and character maps, changes them with the
// bound setters and reads them back; a TrueType configuration read from a
// script outlives the script's strings; misuse raises the error texts
// (matched as the end of the message).

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/2d/label/Label.h"
#include "kite/director/Director.h"
#include "kite/renderer/TextureCache.h"

#include <gtest/gtest.h>

#include <string>

namespace kite {
namespace test {
namespace {

// Runs short Lua expressions against labels and compares the text they evaluate to with the
// expected text, reading some results again through C++ pointers. The fixture publishes the Lua
// globals the tests start from, and the tests pass lists of expression and expected text to
// expectValues or expectErrors. Entries of one list share those globals, so an entry can depend on
// what an earlier one set, and reordering a list can change its results. Labels are not kept alive
// by their Lua globals, which matters as soon as a test drains the autorelease pool.
const char* kLabelBindingsTTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Adds label globals to the base fixture's Lua state. SetUp runs before each test and makes a new
// sys, so a test may change its text, size or effects without disturbing the next one. The texture
// behind digits sits in the director's cache instead, which is why TearDown has to remove it by
// hand.
class LuaLabelBindingsTest : public LuaViewBindingFixture
{
protected:
    // Globals: fonts (the bitmap and character-map fixtures' folder, ending in
    // a slash), ttf (a TrueType font file), sys (a system-font label "Hello"),
    // digits (the character-map texture, 40 x 64 a letter from "0").
    void SetUp() override
    {
        // The base goes first because the lines below need its lua object and setGlobal.
        LuaViewBindingFixture::SetUp();
        // A failed ASSERT in the base only returns from the base's own SetUp, so the failure has
        // to be asked for here before lua is used.
        if (HasFatalFailure())
            return;
        // Three assignments in one chunk; Lua needs no separator between them. An empty result
        // from run means that the chunk raised no error.
        ASSERT_EQ("", lua.run(std::string("fonts = '") + KITE_TEST_DATA_DIR + "/2d/fonts/' ttf = '" + kLabelBindingsTTF + "' sys = kt.Label:createWithSystemFont('Hello', 'Arial', 20)"));
        // TearDown builds this same path again as the key for removing the texture, so the two
        // must change together.
        const std::string digits = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/digits.png";
        // The class name given here is the type under which Lua sees the pointer, and it lets
        // digits be passed where the bindings take a texture.
        setGlobal("digits", Director::getInstance()->getTextureCache()->addImage(digits), "kt.Texture2D");
    }

    void TearDown() override
    {
        Director::getInstance()->getTextureCache()->removeTextureForKey(std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/digits.png");
        LuaViewBindingFixture::TearDown();
    }
};

// Covers each way to make or refill a label, including failures: a missing bitmap font or a nil
// texture gives nil from a creator, while the setters answer false. Letters count from 0, so for
// 'AB' the indexes -1 and 2 are the nearest ones outside the text and both give nil.
TEST_F(LuaLabelBindingsTest, CreatorsGiveLabels)
{
    // Each entry must be a single expression, so those that need a local wrap it in a function
    // called on the spot. Booleans and nil go through tostring because Lua's concatenation raises
    // an error on them.
    expectValues({
        {"tolua.type(sys) .. ' ' .. tolua.type(kt.Label:create())", "kt.Label kt.Label"},
        {"sys:getString() .. ' ' .. sys:getSystemFontName() .. ' ' .. sys:getSystemFontSize()", "Hello Arial 20"},
        {"sizeText(kt.Label:createWithSystemFont('a', 'Arial', 12, {width = 40, height = 30}, 2, 1):getDimensions())",
         "40 30"},
        {"kt.Label:createWithSystemFont('a', 'Arial', 12, {width = 40, height = 30}, 2, 1):getVerticalAlignment()", "1"},
        // A bitmap font label: left aligned, no maximum width, its letters sprites.
        {"(function() local l = kt.Label:createWithBMFont(fonts .. 'basic.fnt', 'AB') return l:getBMFontFilePath():match('basic.fnt$') "
         ".. ' ' .. l:getTextAlignment() .. ' ' .. l:getMaxLineWidth() .. ' ' .. l:getStringLength() end)()",
         "basic.fnt 0 0 2"},
        {"tolua.type(kt.Label:createWithBMFont(fonts .. 'basic.fnt', 'AB', 1, 50, {x = 1, y = 2}):getLetter(1))",
         "kt.Sprite"},
        {"(function() local l = kt.Label:createWithBMFont(fonts .. 'basic.fnt', 'AB') return tostring(l:getLetter(-1)) .. ' ' .. "
         "tostring(l:getLetter(2)) end)()",
         "nil nil"},
        {"kt.Label:createWithBMFont(fonts .. 'missing.fnt', 'AB')", "nil"},
        {"tostring(kt.Label:create():setBMFontFilePath(fonts .. 'basic.fnt')) .. ' ' .. "
         "tostring(kt.Label:create():setBMFontFilePath(fonts .. 'basic.fnt', {x = 1, y = 1}))",
         "true true"},
        // Character maps, from a property list, a file and a texture; a nil
        // texture makes no label.
        {"tolua.type(kt.Label:createWithCharMap(fonts .. 'digits.plist'))", "kt.Label"},
        {"tolua.type(kt.Label:createWithCharMap(fonts .. 'digits.png', 40, 64, 48))", "kt.Label"},
        {"tolua.type(kt.Label:createWithCharMap(digits, 40, 64, 48))", "kt.Label"},
        {"kt.Label:createWithCharMap(nil, 40, 64, 48)", "nil"},
        {"(function() local l = kt.Label:create() return tostring(l:setCharMap(fonts .. 'digits.plist')) .. ' ' .. "
         "tostring(l:setCharMap(fonts .. 'digits.png', 40, 64, 48)) .. ' ' .. tostring(l:setCharMap(digits, 40, 64, 48)) "
         ".. ' ' .. tostring(l:setCharMap(nil, 40, 64, 48)) end)()",
         "true true true false"},
        // No class is "kt.FontAtlas".
        {"tostring(kt.Label:createWithCharMap(fonts .. 'digits.plist'):getFontAtlas())", "nil"},
        // A TrueType configuration.
        {"(function() local l = kt.Label:create() return tostring(l:setTTFConfig({fontFilePath = ttf, fontSize = 18})) .. ' ' .. "
         "l:getTTFConfig().fontSize .. ' ' .. tostring(l:getTTFConfig().fontFilePath == ttf) end)()",
         "true 18 true"},
        {"tostring(kt.Label:create():setTTFConfig({fontFilePath = fonts .. 'none.ttf', fontSize = 18}))", "false"},
    });
}

// The setters return the label itself, which lets an entry set and read in one chain. The entries
// build on each other: after setDimensions(60, 40), setWidth(70) reads 70 40 and setHeight(20)
// then reads 70 20. The alignments likewise go from 2 1 through 1 1 and 1 2 to 0 2.
TEST_F(LuaLabelBindingsTest, SettersChangeWhatGettersRead)
{
    // In the bitmap font entry the doubled backslash leaves the escape for Lua to turn into a
    // newline, hence two lines for 'A' and 'B'.
    expectValues({
        {"sys:setString('Bye'):getString() .. ' ' .. sys:getStringLength()", "Bye 3"},
        {"sys:setSystemFontName('Courier'):setSystemFontSize(14):getSystemFontName() .. ' ' .. sys:getSystemFontSize()",
         "Courier 14"},
        {"rawequal(sys:requestSystemFontRefresh():updateContent(), sys)", "true"},
        {"(function() local c = sys:setTextColor({r = 1, g = 2, b = 3, a = 4}):getTextColor() return colourText(c) .. ' ' .. c.a end)()",
         "1 2 3 4"},
        {"sizeText(sys:setDimensions(60, 40):getDimensions()) .. ' ' .. sys:getWidth() .. ' ' .. sys:getHeight()",
         "60 40 60 40"},
        {"sizeText(sys:setWidth(70):getDimensions()) .. ' ' .. sizeText(sys:setHeight(20):getDimensions())",
         "70 40 70 20"},
        {"kt.Label:create():setMaxLineWidth(33):getMaxLineWidth()", "33"},
        {"sys:setAdditionalKerning(1.5):getAdditionalKerning()", "1.5"},
        {"tostring(sys:setClipMarginEnabled(true):isClipMarginEnabled())", "true"},
        {"rawequal(sys:setLineBreakWithoutSpace(true), sys)", "true"},
        // One alignment changes, the other stays.
        {"sys:setAlignment(2, 1):getHorizontalAlignment() .. ' ' .. sys:getVerticalAlignment()", "2 1"},
        {"sys:setAlignment(1):getHorizontalAlignment() .. ' ' .. sys:getVerticalAlignment()", "1 1"},
        {"sys:setVerticalAlignment(2):getHorizontalAlignment() .. ' ' .. sys:getVerticalAlignment()", "1 2"},
        {"sys:setHorizontalAlignment(0):getTextAlignment() .. ' ' .. sys:getVerticalAlignment()", "0 2"},
        // Bitmap font lines.
        {"(function() local l = kt.Label:createWithBMFont(fonts .. 'basic.fnt', 'A\\nB') return l:getStringNumLines() .. ' ' .. "
         "l:setLineHeight(30):getLineHeight() end)()",
         "2 30"},
    });
}

// The list checks that every effect call, with and without its optional arguments, returns its own
// label. The stored effect values are then read in C++, where the defaults filled in by the
// binding show.
TEST_F(LuaLabelBindingsTest, EffectsTakeTheirDefaults)
{
    // Outline and glow are tried on a label with a TrueType font, while the shadow calls use the
    // system-font label sys.
    ASSERT_EQ("", lua.run("ttfLabel = kt.Label:create() ttfLabel:setTTFConfig({fontFilePath = ttf, fontSize = 18}) "
                          "ttfLabel:setString('Hi')"));
    expectValues({
        {"rawequal(sys:enableShadow(), sys)", "true"},
        {"rawequal(sys:enableShadow({r = 1, g = 2, b = 3, a = 255}, {width = 3, height = 3}, 1), sys)", "true"},
        {"rawequal(ttfLabel:enableOutline({r = 255, g = 0, b = 0, a = 255}), ttfLabel)", "true"},
        {"rawequal(ttfLabel:enableOutline({r = 255, g = 0, b = 0, a = 255}, 2), ttfLabel)", "true"},
        {"rawequal(ttfLabel:enableGlow({r = 0, g = 255, b = 0, a = 255}), ttfLabel)", "true"},
        {"rawequal(ttfLabel:disableEffect(3):disableEffect(), ttfLabel)", "true"},
    });
    Label* sys = global<Label>("sys", "kt.Label");
    ASSERT_NE(nullptr, sys);
    // The list above left a shadow with offset 3, 3 and blur radius 1. Clearing it first makes the
    // values read below come from the call without arguments.
    sys->disableEffect();
    ASSERT_EQ("", lua.run("sys:enableShadow()"));
    EXPECT_TRUE(sys->isShadowEnabled());
    // With no arguments the shadow falls 2 to the right and 2 down, without blur.
    EXPECT_EQ(2, sys->getShadowOffset().width);
    EXPECT_EQ(-2, sys->getShadowOffset().height);
    EXPECT_EQ(0, sys->getShadowBlurRadius());
    const Color4F shadow = sys->getShadowColor();
    // The components are cut to int so that they print as "0" and "1"; std::to_string on a float
    // would give "0.000000". The expected colour is opaque black.
    EXPECT_EQ("0 0 0 1", std::to_string(int(shadow.r)) + " " + std::to_string(int(shadow.g)) + " " + std::to_string(int(shadow.b)) + " " + std::to_string(int(shadow.a)));
    // An outline colour alone keeps the outline's size.
    ASSERT_EQ("", lua.run("outlined = kt.Label:create() outlined:setTTFConfig({fontFilePath = ttf, fontSize = 18}) "
                          "outlined:enableOutline({r = 255, g = 0, b = 0, a = 255}, 3) "
                          "outlined:enableOutline({r = 0, g = 0, b = 255, a = 255})"));
    Label* outlined = global<Label>("outlined", "kt.Label");
    ASSERT_NE(nullptr, outlined);
    // The first call set size 3 and the second gave only a colour, so any default size put in by
    // the binding would show here as a value other than 3.
    EXPECT_EQ(3, outlined->getTTFConfig().outlineSize);
}

// The configuration's strings are the label's own: a font path and glyph text
// made at run time and collected afterwards are still read right when the
// label rebuilds its font.
TEST_F(LuaLabelBindingsTest, TTFConfigOutlivesTheScriptsStrings)
{
    // The stamp lies between 1000000000 and 1000999999, so it has ten digits and the glyph text is
    // 6 + 10 = 16 characters long. Only the number stays in a global, which lets the expected text
    // be rebuilt later without holding on to the string under test. Setting both locals to nil
    // drops the script's references to them.
    ASSERT_EQ("", lua.run("local path = table.concat({ttf:sub(1, 5), ttf:sub(6)}) "
                          "stamp = os.time() % 1000000 + 1000000000 local glyphs = string.rep('Hi', 3) .. stamp "
                          "kept = kt.Label:create() assert(kept:setTTFConfig({fontFilePath = path, fontSize = 16, "
                          "glyphs = 3, customGlyphs = glyphs})) path, glyphs = nil, nil"));
    // Each call runs a full collection; the second also frees objects that the first could only
    // finalize. The filler strings that follow match the lengths: #ttf - 4 plus four digits for
    // the path, and 12 + 4 = 16 for the glyphs, as 1000 + i runs from 1001 to 3000.
    lua_gc(lua.state(), LUA_GCCOLLECT, 0);
    lua_gc(lua.state(), LUA_GCCOLLECT, 0);
    // New strings of the same lengths take the freed memory.
    ASSERT_EQ("", lua.run("local t = {} for i = 1, 2000 do t[i], t[-i] = string.rep('#', #ttf - 4) .. (1000 + i), "
                          "string.rep('#', 12) .. (1000 + i) end"));
    // The outline rebuilds the font from the kept configuration.
    ASSERT_EQ("", lua.run("kept:enableOutline({r = 1, g = 2, b = 3, a = 255}, 2) kept:setString('Hi') "
                          "kept:updateContent()"));
    // Concatenation binds tighter than == in Lua, so the glyphs are compared with the whole of
    // 'HiHiHi' .. stamp. An outline size of 2 shows that the outline call changed the same
    // configuration that holds the strings.
    expectValues({
        {"tostring(kept:getTTFConfig().fontFilePath == ttf) .. ' ' .. "
         "tostring(kept:getTTFConfig().customGlyphs == 'HiHiHi' .. stamp)",
         "true true"},
        {"kept:getTTFConfig().outlineSize", "2"},
    });
    Label* kept = global<Label>("kept", "kt.Label");
    ASSERT_NE(nullptr, kept);
    // Reads the path from the label directly, without the conversion to a Lua table that the
    // entries above go through.
    EXPECT_EQ(kLabelBindingsTTF, kept->getTTFConfig().fontFilePath);
}

// Arguments are counted without the receiver, so kt.Label.create(), called with a dot, reports -1.
// A wrong type can also surface as a count error: setAlignment('left', 0) reports 2 arguments
// although two numbers are accepted. The space stands before the newline in the method errors but
// after it in those of several static creators, and the expected endings must keep that
// difference.
TEST_F(LuaLabelBindingsTest, MisuseRaisesTheErrors)
{
    // gone: the box of a label that no longer lives.
    Label* sys = global<Label>("sys", "kt.Label");
    ASSERT_NE(nullptr, sys);
    // Draining the pool below would otherwise destroy sys as well, and most entries in the list
    // call it.
    sys->retain();
    // Nothing but the autorelease pool owns this label, so drainPool destroys it while the global
    // stays.
    setGlobal("gone", Label::create(), "kt.Label");
    drainPool();
    // Confirms that destruction emptied the Lua value, so gone:setString('a') meets a null
    // receiver and not a stale pointer.
    ASSERT_EQ("true", lua.eval("boxIsNull(gone)"));
    expectErrors({
        {"sys:enableShadow({}, {width = 1, height = 1}, 0, 1)",
         "kt.Label:enableShadow has wrong number of arguments: 4, was expecting 0 \n"},
        {"sys:enableShadow('red')", "invalid arguments in function 'lua_kite_Label_enableShadow'"},
        {"sys:enableOutline()", "kt.Label:enableOutline has wrong number of arguments: 0, was expecting 1 \n"},
        {"sys:disableEffect('glow')", "kt.Label:disableEffect has wrong number of arguments: 1, was expecting 0 \n"},
        {"sys:setAlignment()", "kt.Label:setAlignment has wrong number of arguments: 0, was expecting 1 \n"},
        {"sys:setAlignment('left', 0)", "kt.Label:setAlignment has wrong number of arguments: 2, was expecting 1 \n"},
        {"sys:setCharMap(1, 2)", "kt.Label:setCharMap has wrong number of arguments: 2, was expecting 1 \n"},
        {"sys:setCharMap({}, 1, 2, 3)", "kt.Label:setCharMap has wrong number of arguments: 4, was expecting 1 \n"},
        {"sys:getLetter('first')", "invalid arguments in function 'lua_kite_Label_getLetter'"},
        {"sys:setString()", "kt.Label:setString has wrong number of arguments: 0, was expecting 1 \n"},
        {"sys:setString({})", "invalid arguments in function 'lua_kite_Label_setString'"},
        {"sys:setTextColor(5)", "invalid arguments in function 'lua_kite_Label_setTextColor'"},
        {"sys:setDimensions(1)", "kt.Label:setDimensions has wrong number of arguments: 1, was expecting 2 \n"},
        {"sys:setTTFConfig(7)", "invalid arguments in function 'lua_kite_Label_setTTFConfig'"},
        {"sys:getString(1)", "kt.Label:getString has wrong number of arguments: 1, was expecting 0 \n"},
        // Static creators.
        {"kt.Label:createWithBMFont(fonts .. 'basic.fnt', 'A', 0, 0, {x = 0, y = 0}, 1)",
         "kt.Label:createWithBMFont has wrong number of arguments: 6, was expecting 2\n "},
        {"kt.Label:createWithBMFont(fonts .. 'basic.fnt', 'A', 'left')",
         "invalid arguments in function 'lua_kite_Label_createWithBMFont'"},
        {"kt.Label:createWithCharMap(fonts .. 'digits.png', 40)",
         "kt.Label:createWithCharMap has wrong number of arguments: 2, was expecting 1"},
        {"kt.Label:createWithSystemFont('a', 'Arial')",
         "kt.Label:createWithSystemFont has wrong number of arguments: 2, was expecting 3\n "},
        {"kt.Label.create()", "kt.Label:create has wrong number of arguments: -1, was expecting 0\n "},
        // Receivers of another class, none, or destroyed.
        {"kt.Label.getString(kt.Node:create())", "invalid arguments in function 'lua_kite_Label_getString'"},
        {"kt.Label.setString(nil, 'a')", "invalid arguments in function 'lua_kite_Label_setString'"},
        {"gone:setString('a')", "invalid arguments in function 'lua_kite_Label_setString'"},
    });
    // Balances the retain above, now that the last entry using sys has run.
    sys->release();
}

} // namespace
} // namespace test
} // namespace kite
