// Bitmap fonts: the atlas a description makes (one page, the letters'
// rectangles, offsets and advances in points and pixels, the image offset),
// the kerning array, what the page holds, and the files that make no font.

#include "kite/2d/label/BMFontConfiguration.h"
#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/label/FontFNT.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace kite;

namespace {

const std::string kFontFNTFonts = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/";

// Collects the atlases a test makes, so that they are released even when an ASSERT returns from
// the test early.
class FontFNTTest : public GLTestFixture
{
protected:
    void TearDown() override
    {
        // Atlases hold their fonts, so they are released before the pool is drained; after both
        // steps no font of a test is left. Only then are the static font data, the scale factor
        // and the textures reset, with the base teardown last.
        for (FontAtlas* atlas : atlases)
            atlas->release();
        atlases.clear();
        PoolManager::getInstance()->getCurrentPool()->clear();
        FontFNT::purgeCachedData();
        Director* director = Director::getInstance();
        director->setContentScaleFactor(1.0f);
        director->getTextureCache()->removeTextureForKey(kFontFNTFonts + "basic.png");
        // The same image by a path that passes through the bad folder. It is a different key
        // string, so it needs its own removal.
        director->getTextureCache()->removeTextureForKey(kFontFNTFonts + "bad/../basic.png");
        GLTestFixture::TearDown();
    }

    // The font's atlas, released after the test; null when none is made.
    FontAtlas* atlasOf(const std::string& name, const Vec2& offset = Vec2::ZERO)
    {
        // The font itself is left to the pool and the atlas. Null can mean no font or no atlas, so
        // a test that must tell these apart calls create itself.
        FontFNT* font = FontFNT::create(kFontFNTFonts + name, offset);
        if (!font)
            return nullptr;
        FontAtlas* atlas = font->createFontAtlas();
        // Only real atlases are stored, which lets TearDown release every entry without a check.
        if (atlas)
            atlases.push_back(atlas);
        return atlas;
    }

    // Each entry stands for the one reference that createFontAtlas gave to the caller.
    std::vector<FontAtlas*> atlases;
};

// RGBA pixels of a texture, read through a framebuffer.
std::vector<uint8_t> texturePixels(Texture2D* texture)
{
    // The current binding is saved and put back at the end, so the framebuffer used for reading
    // does not stay bound for later drawing.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    const int width = texture->getPixelsWide();
    const int height = texture->getPixelsHigh();
    // Four bytes per pixel, filled with zeros. If the framebuffer is not complete nothing is read,
    // and the colour checks fail on zeros instead of on random bytes.
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
    // Row 0 of the result is the texture's first row, so a letter's v can index the rows without a
    // flip.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

TEST_F(FontFNTTest, TheAtlasHoldsEveryLetterOnOnePage)
{
    // The expected table at scale 1. The space has an empty rectangle but is still a letter, since
    // its advance of 5 has to move the pen.
    struct Letter
    {
        char16_t code;
        float u, v, width, height, offsetX, offsetY;
        int xAdvance;
    } letters[] = {
        {u' ', 0, 0, 0, 0, 0, 0, 5},
        {u'A', 1, 1, 10, 12, 0, 2, 11},
        {u'V', 13, 1, 10, 12, -1, 3, 10},
        {u'B', 25, 1, 9, 12, 1, 2, 10},
        {u'j', 36, 1, 5, 15, -2, 4, 4},
    };
    // The three files must give the same letters, line height and page, so one table serves them
    // all.
    for (const char* name : {"basic.fnt", "basic-binary.fnt", "basic-crlf.fnt"}) {
        SCOPED_TRACE(name);
        FontAtlas* atlas = atlasOf(name);
        ASSERT_NE(nullptr, atlas);
        EXPECT_EQ(18.0f, atlas->getCommonLineHeight());
        ASSERT_EQ(1u, atlas->getTextures().size());
        // Compared by pointer: the page has to be the cache's texture for that path, not a second
        // copy of the image.
        EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(kFontFNTFonts + "basic.png"),
                  atlas->getTexture(0));
        for (const Letter& l : letters) {
            SCOPED_TRACE(static_cast<int>(l.code));
            FontLetterDefinition def;
            ASSERT_TRUE(atlas->getLetterDefinitionForChar(l.code, def));
            EXPECT_EQ(l.code, def.charCode);
            EXPECT_EQ(l.u, def.u);
            EXPECT_EQ(l.v, def.v);
            EXPECT_EQ(l.width, def.width);
            EXPECT_EQ(l.height, def.height);
            EXPECT_EQ(l.offsetX, def.offsetX);
            EXPECT_EQ(l.offsetY, def.offsetY);
            EXPECT_EQ(l.xAdvance, def.xAdvance);
            EXPECT_EQ(0, def.textureID);
            EXPECT_EQ(0, def.clipBottom);
            EXPECT_TRUE(def.validDefinition);
        }
        FontLetterDefinition absent;
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'C', absent));
        // The font lives as long as its atlas.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Draining the pool dropped the reference from create, so the 1 that is left belongs to
        // the atlas.
        EXPECT_EQ(1u, atlas->getFont()->getReferenceCount());
    }
}

TEST_F(FontFNTTest, ImageOffsetAndContentScaleMoveTheTextureRectangles)
{
    // The rectangle is (pixel + image offset) / scale, with the offset in pixels and added first.
    // 'A' lies at 1, 1 with size 10 x 12, so scale 2 and offset 2, 4 give u = 3 / 2 = 1.5, v = 5 /
    // 2 = 2.5 and size 5 x 6. The offset does not touch the size.
    struct Case
    {
        float scale;
        Vec2 offset;
        float u, v, width, height;
    } cases[] = {
        {1.0f, Vec2(0, 0), 1, 1, 10, 12},
        {1.0f, Vec2(2, 4), 3, 5, 10, 12},
        {2.0f, Vec2(0, 0), 0.5f, 0.5f, 5, 6},
        {2.0f, Vec2(2, 4), 1.5f, 2.5f, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.offset.x << "," << c.offset.y);
        // Set before the font and its atlas are made, so that both see the scale of this case.
        Director::getInstance()->setContentScaleFactor(c.scale);
        FontAtlas* atlas = atlasOf("basic.fnt", c.offset);
        ASSERT_NE(nullptr, atlas);
        FontLetterDefinition a;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
        EXPECT_EQ(c.u, a.u);
        EXPECT_EQ(c.v, a.v);
        EXPECT_EQ(c.width, a.width);
        EXPECT_EQ(c.height, a.height);
        // Offsets, advances and the line height stay in pixels.
        EXPECT_EQ(2.0f, a.offsetY);
        EXPECT_EQ(11, a.xAdvance);
        EXPECT_EQ(18.0f, atlas->getCommonLineHeight());
    }
}

TEST_F(FontFNTTest, KerningArrayAdjustsEachLetterAfterItsPredecessor)
{
    // Entry i adjusts letter i after letter i - 1, so the first is 0. The order within a pair
    // matters: A then V is -2, V then A is -1. "AVAB" thus gives 0, -2, -1 and then 1 for A before
    // B.
    struct Case
    {
        std::u16string text;
        std::vector<int> kerning;
    } cases[] = {
        {u"A", {0}},
        {u"AV", {0, -2}},
        {u"VA", {0, -1}},
        {u"AVAB", {0, -2, -1, 1}},
        {u"BA j", {0, 0, 0, 0}},
        // A code above 0x7FFF as the first of a pair.
        {u"\u9C40A", {0, 0}},
    };
    for (const char* name : {"basic.fnt", "basic-binary.fnt"}) {
        FontFNT* font = FontFNT::create(kFontFNTFonts + name);
        ASSERT_NE(nullptr, font);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << name << " " << c.kerning.size());
            int letters = -1;
            std::unique_ptr<int[]> kerning = font->getHorizontalKerningForTextUTF16(c.text, letters);
            ASSERT_EQ(static_cast<int>(c.text.size()), letters);
            ASSERT_NE(nullptr, kerning);
            // Copying the array into a vector compares all entries at once and prints both lists
            // on a failure.
            EXPECT_EQ(c.kerning, std::vector<int>(kerning.get(), kerning.get() + letters));
        }
        // Empty text gives no array at all, and the count goes from -1 to 0 to show it was
        // written.
        int letters = -1;
        EXPECT_EQ(nullptr, font->getHorizontalKerningForTextUTF16(u"", letters));
        EXPECT_EQ(0, letters);
    }
}

TEST_F(FontFNTTest, ThePageHoldsTheImage)
{
    FontAtlas* atlas = atlasOf("basic-binary.fnt");
    ASSERT_NE(nullptr, atlas);
    Texture2D* page = atlas->getTexture(0);
    ASSERT_NE(nullptr, page);
    // The pixel lookup below uses 64 as the row length, so a page of another size has to stop the
    // test here.
    ASSERT_EQ(64, page->getPixelsWide());
    ASSERT_EQ(32, page->getPixelsHigh());
    const std::vector<uint8_t> pixels = texturePixels(page);
    auto at = [&](char16_t code, float dx, float dy) {
        FontLetterDefinition def;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return a pixel.
        EXPECT_TRUE(atlas->getLetterDefinitionForChar(code, def));
        // At scale 1 points are pixels, so dx and dy count from the letter's top left corner. 'V'
        // at 13, 1 with 5, 6 added is pixel 18, 7, which starts at byte (7 * 64 + 18) * 4 = 1864.
        const int x = static_cast<int>(def.u + dx), y = static_cast<int>(def.v + dy);
        const uint8_t* p = &pixels[static_cast<size_t>((y * 64 + x) * 4)];
        return std::array<uint8_t, 4> {p[0], p[1], p[2], p[3]};
    };
    using Pixel = std::array<uint8_t, 4>;
    // Each letter has its own colour, so swapped rectangles would show. The outer parentheses keep
    // the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((Pixel {255, 0, 0, 255}), at(u'A', 5, 6));
    EXPECT_EQ((Pixel {0, 255, 0, 255}), at(u'V', 5, 6));
    EXPECT_EQ((Pixel {0, 0, 255, 255}), at(u'B', 4, 6));
    EXPECT_EQ((Pixel {255, 255, 0, 255}), at(u'j', 2, 14));
    // Each letter's top row is white: the page is not upside down.
    EXPECT_EQ((Pixel {255, 255, 255, 255}), at(u'A', 5, 0));
    // 'A' is 12 rows high, so row 13 is already below it, where the image is transparent.
    EXPECT_EQ((Pixel {0, 0, 0, 0}), at(u'A', 5, 13));
}

TEST_F(FontFNTTest, LaterDefinitionsAndPagesWin)
{
    FontAtlas* redefined = atlasOf("redefined.fnt");
    ASSERT_NE(nullptr, redefined);
    FontLetterDefinition a;
    ASSERT_TRUE(redefined->getLetterDefinitionForChar(u'A', a));
    // In basic.fnt 'A' has u 1 and advance 11; the later definition here replaces both values.
    EXPECT_EQ(25.0f, a.u);
    EXPECT_EQ(10, a.xAdvance);

    FontAtlas* twoPages = atlasOf("two-pages.fnt");
    ASSERT_NE(nullptr, twoPages);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(kFontFNTFonts + "basic.png"),
              twoPages->getTexture(0));
}

TEST_F(FontFNTTest, FilesThatMakeNoFont)
{
    // The flag tells at which step a file fails: false means create already gives null, true means
    // the font exists and only its atlas is refused.
    struct Case
    {
        const char* name;
        bool font;
    } cases[] = {
        {"bad/missing.fnt", false},
        {"bad/missing-page.fnt", false},
        {"bad/unquoted-page.fnt", false},
        {"bad/long-line.fnt", false},
        // No line feed: no page line either, so no image.
        {"bad/no-linefeed.fnt", false},
        // A font, but no atlas: no letters, or no line height.
        {"bad/no-letters.fnt", true},
        {"bad/zero-height.fnt", true},
        {"bad/chars-lie.fnt", true},
        {"bad/short-common.fnt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made directly and not through atlasOf, which returns null for both kinds of failure.
        FontFNT* font = FontFNT::create(kFontFNTFonts + c.name);
        ASSERT_EQ(c.font, font != nullptr);
        if (font) {
            // No atlas comes back, so there is nothing to add to the fixture's list; the pool
            // still frees the font.
            EXPECT_EQ(nullptr, font->createFontAtlas());
        }
    }
}

TEST_F(FontFNTTest, LettersAboveTheBasicPlaneStayOutOfTheAtlas)
{
    // wide-id.fnt adds U+10042 after B; under its low 16 bits it would replace B.
    FontAtlas* atlas = atlasOf("bad/wide-id.fnt");
    ASSERT_NE(nullptr, atlas);
    // The three values checked below are those of B in basic.fnt: u 25, width 9 and advance 10.
    // U+10042 cut to 16 bits is 0x42, the code of B.
    FontLetterDefinition b;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'B', b));
    EXPECT_EQ(25.0f, b.u);
    EXPECT_EQ(9.0f, b.width);
    EXPECT_EQ(10, b.xAdvance);
}

} // namespace
