// Character-map fonts and their atlases: cells read from property lists,
// image files and textures, 16-bit codes, zero kerning, hostile property
// lists and cells of no size, and the atlas cache's three character-map forms.

#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/label/FontAtlasCache.h"
#include "kite/2d/label/FontCharMap.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace kite;

namespace {

// The trailing slash lets file names be appended directly. The resulting strings also serve as
// texture and atlas cache keys below, so a different spelling of the same path would miss the
// entry.
const std::string kFontCharMapFonts = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/";
const std::string kDigits = kFontCharMapFonts + "digits.png";

// Drops the pool's references, which are the only ones held on fonts from create unless a test or
// an atlas retains them.
void clearPool()
{
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class FontCharMapTest : public GLTestFixture
{
protected:
    // The pool goes first so that fonts let go of their textures before the cache does. The scale
    // factor and the texture cache belong to the shared Director, so both are put back here or the
    // next test would inherit them. The base teardown comes last.
    void TearDown() override
    {
        clearPool();
        Director::getInstance()->setContentScaleFactor(1.0f);
        Director::getInstance()->getTextureCache()->removeTextureForKey(kDigits);
        GLTestFixture::TearDown();
    }

    // Repeated calls give the cache's one texture for the path, which is what lets tests compare
    // it by pointer with a font's texture. The caller holds no reference of its own.
    Texture2D* digits() { return Director::getInstance()->getTextureCache()->addImage(kDigits); }
};

// The atlas of the font, or a failure; the caller releases it.
FontAtlas* atlasOf(FontCharMap* font)
{
    // EXPECT records the failure but does not return, so the null check below is still needed. The
    // caller's ASSERT on the atlas then ends the test.
    EXPECT_NE(nullptr, font);
    return font ? font->createFontAtlas() : nullptr;
}

bool hasLetter(FontAtlas* atlas, char16_t code)
{
    FontLetterDefinition letter;
    return atlas->getLetterDefinitionForChar(code, letter);
}

} // namespace

TEST_F(FontCharMapTest, PropertyListCellsArePixelsTurnedIntoPoints)
{
    // 400 x 128 pixels of 40 x 64 cells; at scale 2 a 200 x 64-point image
    // of 20 x 32-point cells: 10 columns and 2 rows, codes 48 to 67.
    Director::getInstance()->setContentScaleFactor(2.0f);
    // Both property lists must give the same font, so they share one set of expected numbers.
    for (const char* name : {"digits.plist", "digits-strings.plist"}) {
        SCOPED_TRACE(name);
        FontCharMap* font = FontCharMap::create(kFontCharMapFonts + name);
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(digits(), font->getTexture());
        // The cell is 40 x 64 pixels in the file, so 40 / 2 = 20 and 64 / 2 = 32 points.
        EXPECT_EQ(20, font->getItemWidth());
        EXPECT_EQ(32, font->getItemHeight());
        EXPECT_EQ(48, font->getMapStartChar());

        FontAtlas* atlas = atlasOf(font);
        ASSERT_NE(nullptr, atlas);
        EXPECT_EQ(32.0f, atlas->getCommonLineHeight());
        EXPECT_EQ(font->getTexture(), atlas->getTexture(0));
        EXPECT_EQ(1u, atlas->getTextures().size());
        for (int code = 48; code <= 67; ++code) {
            SCOPED_TRACE(code);
            FontLetterDefinition letter;
            ASSERT_TRUE(atlas->getLetterDefinitionForChar(static_cast<char16_t>(code), letter));
            EXPECT_EQ(code, letter.charCode);
            // The column comes from the integer remainder before the float multiplication. Code 59
            // is cell 11: column 1, so u is 20.
            EXPECT_EQ((code - 48) % 10 * 20.0f, letter.u);
            // The division must stay an integer one to drop the column. For code 59, 11 / 10 is
            // row 1, so v is 32; a float division would give 35.2.
            EXPECT_EQ((code - 48) / 10 * 32.0f, letter.v);
            EXPECT_EQ(20.0f, letter.width);
            EXPECT_EQ(32.0f, letter.height);
            EXPECT_EQ(0.0f, letter.offsetX);
            EXPECT_EQ(0.0f, letter.offsetY);
            EXPECT_EQ(0, letter.textureID);
            EXPECT_TRUE(letter.validDefinition);
            // The advance is in pixels.
            EXPECT_EQ(40, letter.xAdvance);
        }
        // Before the first cell and past the last: no letter.
        EXPECT_FALSE(hasLetter(atlas, u'/'));
        // '/' is code 47 and 'D' is code 68, the direct neighbours of the range 48 to 67.
        EXPECT_FALSE(hasLetter(atlas, u'D'));
        atlas->release();
    }
}

TEST_F(FontCharMapTest, CodesAreSixteenBitAndWrapPastTheLast)
{
    // One row of 10 cells of 40 x 128 points.
    FontCharMap* font = FontCharMap::create(kDigits, 40, 128, 65530);
    // At scale 1 the 400 x 128 image holds 400 / 40 = 10 cells, so the codes run from 65530 to
    // 65535 and go on from 0 to 3.
    FontAtlas* atlas = atlasOf(font);
    ASSERT_NE(nullptr, atlas);
    const struct
    {
        // Each u is the cell index times 40. Code 65535 is cell 5, at 200; code 0 follows as cell
        // 6, at 240; code 3 is cell 9, the last, at 360.
        char16_t code;
        float u;
    } cells[] = {{65530, 0}, {65535, 200}, {0, 240}, {3, 360}};
    for (const auto& cell : cells) {
        FontLetterDefinition letter;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(cell.code, letter)) << cell.code;
        EXPECT_EQ(cell.u, letter.u);
        EXPECT_EQ(0.0f, letter.v);
    }
    // Code 4 would be an eleventh cell, and 65529 lies just before the first one.
    EXPECT_FALSE(hasLetter(atlas, 4));
    EXPECT_FALSE(hasLetter(atlas, 65529));
    atlas->release();

    // A negative first code wraps the same way.
    FontAtlas* negative = atlasOf(FontCharMap::create(digits(), 40, 128, -2));
    // As a 16-bit value -2 is 65534, so the ten cells cover 65534, 65535 and 0 to 7. The two
    // checks below take the first and the last of them.
    ASSERT_NE(nullptr, negative);
    EXPECT_TRUE(hasLetter(negative, 65534));
    EXPECT_TRUE(hasLetter(negative, 7));
    negative->release();
}

TEST_F(FontCharMapTest, KerningIsZeroForEveryUnit)
{
    FontCharMap* font = FontCharMap::create(digits(), 40, 64, 48);
    ASSERT_NE(nullptr, font);
    // Starts at -1 so that a count of 0 for the empty text shows the call really wrote it.
    int count = -1;
    EXPECT_EQ(nullptr, font->getHorizontalKerningForTextUTF16(u"", count));
    EXPECT_EQ(0, count);
    // The second text has three units, since the emoji takes a surrogate pair. The array therefore
    // needs an entry per UTF-16 unit, not per visible character.
    for (const std::u16string& text : {std::u16string(u"012"), std::u16string(u"a\U0001F600")}) {
        const auto kerning = font->getHorizontalKerningForTextUTF16(text, count);
        ASSERT_EQ(static_cast<int>(text.size()), count);
        ASSERT_NE(nullptr, kerning);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(0, kerning[i]);
    }
}

TEST_F(FontCharMapTest, FontKeepsItsTextureAfterTheCacheDropsIt)
{
    EXPECT_EQ(nullptr, FontCharMap::create(static_cast<Texture2D*>(nullptr), 40, 64, 48));
    FontCharMap* font = FontCharMap::create(digits(), 40, 64, 48);
    ASSERT_NE(nullptr, font);
    // The test's own reference, paired with the release at the end, keeps the font from depending
    // on the pool alone.
    font->retain();
    // From here on the cache no longer holds the texture, so the atlas below has to be built from
    // the one the font keeps.
    Director::getInstance()->getTextureCache()->removeTextureForKey(kDigits);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(nullptr, atlas);
    // Counts over all 65536 codes instead of just 48 to 67, so a stray letter anywhere would spoil
    // the total as much as a lost one.
    EXPECT_EQ(10u * 2u, [&] {
        unsigned n = 0;
        for (int code = 0; code < 0x10000; ++code)
            n += hasLetter(atlas, static_cast<char16_t>(code));
        return n;
    }());
    font->release();
    atlas->release();
}

TEST_F(FontCharMapTest, HostilePropertyListsFailOrGiveNoLetters)
{
    // No font: nothing names a loadable image.
    for (const char* name : {"bad/no-image.plist", "bad/missing-image.plist", "bad/wrong-version.plist",
                             "bad/root-array.plist", "bad/truncated.plist", "bad/nowhere.plist"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, FontCharMap::create(kFontCharMapFonts + name));
        EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasCharMap(kFontCharMapFonts + name));
        // A failed load must leave nothing behind under the key that a good property list gets,
        // its path plus "_CUSTOM_0".
        EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(kFontCharMapFonts + name + "_CUSTOM_0"));
    }
    // The cell size is valid here, so the missing image alone makes create fail.
    EXPECT_EQ(nullptr, FontCharMap::create(kFontCharMapFonts + "nowhere.png", 40, 64, 48));

    // Cells of no size are refused, from a property list or given directly.
    for (const char* name : {"bad/no-width.plist", "bad/zero-height.plist", "bad/negative-width.plist"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, FontCharMap::create(kFontCharMapFonts + name));
        EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasCharMap(kFontCharMapFonts + name));
    }
    const struct
    {
        // Each pair has one bad side and one good one, so the width and the height checks are each
        // tried alone, with zero and with a negative value.
        int width, height;
    } sizes[] = {{0, 64}, {40, 0}, {-1, 64}, {40, -64}};
    for (const auto& size : sizes) {
        EXPECT_EQ(nullptr, FontCharMap::create(digits(), size.width, size.height, 48));
        EXPECT_EQ(nullptr, FontCharMap::create(kDigits, size.width, size.height, 48));
    }
    // Fewer pixels than the content scale factor make no whole point.
    Director::getInstance()->setContentScaleFactor(400.0f);
    // 40 / 400 and 64 / 400 both truncate to 0 points, so the cell ends up refused like one of no
    // size.
    EXPECT_EQ(nullptr, FontCharMap::create(kFontCharMapFonts + "digits.plist"));
    // Reset now and not just in TearDown, because the next case has to be measured at scale 1.
    Director::getInstance()->setContentScaleFactor(1.0f);

    // Cells larger than the image make a font without letters.
    FontAtlas* atlas = atlasOf(FontCharMap::create(kFontCharMapFonts + "bad/huge-width.plist"));
    // The width is positive and passes the size check, but no whole column fits in the image. The
    // result is an atlas with its texture and no letters, not null.
    ASSERT_NE(nullptr, atlas);
    EXPECT_FALSE(hasLetter(atlas, u'0'));
    EXPECT_FALSE(hasLetter(atlas, 0));
    EXPECT_NE(nullptr, atlas->getTexture(0));
    atlas->release();
}

TEST_F(FontCharMapTest, CacheSharesCharMapAtlasesUnderTheirKeys)
{
    Texture2D* texture = digits();
    const std::string plist = kFontCharMapFonts + "digits.plist";
    // The texture form puts the texture's number where the file form puts the path, so the same
    // image reached both ways has two separate entries.
    const std::string byTexture = "name:" + std::to_string(texture->getName()) + "_40_64_48_CUSTOM_0";
    const std::string byFile = "name:" + kDigits + "_40_64_48_CUSTOM_0";
    struct Case
    {
        const char* name;
        std::string key;
        // Lambdas without captures convert to this plain function pointer. All three take both
        // arguments to share one signature, and each leaves out the ones it does not need.
        FontAtlas* (*get)(const std::string& plist, Texture2D* texture);
    } cases[] = {
        {"property list", plist + "_CUSTOM_0",
         [](const std::string& p, Texture2D*) { return FontAtlasCache::getFontAtlasCharMap(p); }},
        {"texture", byTexture,
         [](const std::string&, Texture2D* t) { return FontAtlasCache::getFontAtlasCharMap(t, 40, 64, 48); }},
        {"image file", byFile,
         [](const std::string&, Texture2D*) { return FontAtlasCache::getFontAtlasCharMap(kDigits, 40, 64, 48); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontAtlas* first = c.get(plist, texture);
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(first, FontAtlasCache::getCachedFontAtlas(c.key));
        // The lookup by key has already run, so a count of 1 also shows that getCachedFontAtlas
        // adds no reference.
        EXPECT_EQ(1u, first->getReferenceCount());
        EXPECT_TRUE(hasLetter(first, u'0'));
        FontAtlas* second = c.get(plist, texture);
        EXPECT_EQ(first, second);
        // Each get adds one reference for its caller, hence the two releases below, one per get.
        EXPECT_EQ(2u, first->getReferenceCount());
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
        // The last release also takes the entry out of the cache, so the key finds nothing.
        EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(c.key));
    }

    // Other cell numbers are another atlas; a missing texture or image none.
    FontAtlas* a = FontAtlasCache::getFontAtlasCharMap(texture, 40, 64, 48);
    // Only the first code differs, 49 for 48, yet that is part of the key and gives a second atlas
    // on the same texture.
    FontAtlas* b = FontAtlasCache::getFontAtlasCharMap(texture, 40, 64, 49);
    ASSERT_NE(nullptr, a);
    EXPECT_NE(a, b);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(a));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(b));
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasCharMap(static_cast<Texture2D*>(nullptr), 40, 64, 48));
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasCharMap(kFontCharMapFonts + "nowhere.png", 40, 64, 48));
    EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas("name:" + kFontCharMapFonts + "nowhere.png_40_64_48_CUSTOM_0"));
}

TEST_F(FontCharMapTest, ImageFileKeysAreWholeHoweverLongTheName)
{
    // Two long names that start alike, and one name with two cell layouts.
    std::string folder = kFontCharMapFonts;
    // Each "./" leaves the folder the same, so the files still open, but the path grows by 300
    // characters. A key cut to a fixed length would lose the part that tells the cases apart.
    for (int i = 0; i < 150; ++i)
        folder += "./";
    const struct
    {
        std::string file;
        int startCharMap;
        int textureWidth;
    } cases[] = {
        {folder + "digits.png", 48, 400},
        {folder + "basic.png", 48, 64},
        {folder + "basic.png", 49, 64},
    };
    // All three atlases stay alive until the loop at the end, so two cases with one key would
    // share an atlas and show a count of 2.
    FontAtlas* atlases[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        // Ten characters are enough for "digits.png", which keeps the long path out of the trace.
        SCOPED_TRACE(c.file.substr(c.file.size() - 10) + " " + std::to_string(c.startCharMap));
        atlases[i] = FontAtlasCache::getFontAtlasCharMap(c.file, 16, 16, c.startCharMap);
        ASSERT_NE(nullptr, atlases[i]);
        const std::string key = "name:" + c.file + "_16_16_" + std::to_string(c.startCharMap) + "_CUSTOM_0";
        EXPECT_EQ(atlases[i], FontAtlasCache::getCachedFontAtlas(key));
        EXPECT_EQ(1u, atlases[i]->getReferenceCount());
        // The width shows which image the atlas really uses: 400 pixels for digits.png and 64 for
        // basic.png.
        EXPECT_EQ(c.textureWidth, atlases[i]->getTexture(0)->getPixelsWide());
    }
    for (FontAtlas* atlas : atlases)
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    // These textures are cached under the long spelling, which the TearDown removal of kDigits
    // does not match.
    Director::getInstance()->getTextureCache()->removeTextureForKey(folder + "digits.png");
    Director::getInstance()->getTextureCache()->removeTextureForKey(folder + "basic.png");
}
