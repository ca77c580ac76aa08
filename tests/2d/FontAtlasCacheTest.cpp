// The font atlas cache: key texts, one atlas per font and settings shared
// by reference count, entries gone with the last user, failures not stored,
// the purge, and the Director's purge of the description cache.

#include "2d/BMFontConfiguration.h"
#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/TextureCache.h"
#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace kite;

namespace {

// Ends in a slash, so file names are appended directly. The same string starts the atlas keys and
// the texture key used below.
const std::string kFonts = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/";
// An absolute path outside the test data: the TrueType tests stop at their first ASSERT on a
// machine without this font.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontAtlasCacheTest : public GLTestFixture
{
protected:
    void TearDown() override
    {
        // The pool goes first, so autoreleased fonts and descriptions give up their references
        // before the caches are emptied.
        PoolManager::getInstance()->getCurrentPool()->clear();
        FontFNT::purgeCachedData();
        // The sharing test changes this global factor. If an ASSERT ended it in the scale 2 case,
        // later tests would otherwise compute their distance-field keys with 2.
        Director::getInstance()->setContentScaleFactor(1.0f);
        // The page image is cached under its full path, apart from the font data, so it has to be
        // removed by itself.
        Director::getInstance()->getTextureCache()->removeTextureForKey(kFonts + "basic.png");
        GLTestFixture::TearDown();
    }
};

// The key is the name, the collection and the size joined by underscores, with "df" before the
// size for distance fields. The size is written as given: 0 stays "0", and -3 with a distance
// field becomes "df-3".
TEST(FontAtlasCacheKeyTest, GenerateFontName)
{
    struct Case
    {
        GlyphCollection glyphs;
        int size;
        bool distanceField;
        const char* key;
    } cases[] = {
        {GlyphCollection::DYNAMIC, 12, false, "f.ttf_DYNAMIC_12"},
        {GlyphCollection::NEHE, 20, false, "f.ttf_NEHE_20"},
        {GlyphCollection::ASCII, 7, true, "f.ttf_ASCII_df7"},
        {GlyphCollection::CUSTOM, 0, false, "f.ttf_CUSTOM_0"},
        {GlyphCollection::DYNAMIC, -3, true, "f.ttf_DYNAMIC_df-3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, FontAtlasCache::generateFontName("f.ttf", c.size, c.glyphs, c.distanceField));
}

TEST_F(FontAtlasCacheTest, TrueTypeAtlasesAreSharedPerFileSizeAndOutline)
{
    const std::string dejavu = kDejaVu;
    struct Case
    {
        // Set as the content scale factor before the lookup, because the distance-field size in
        // the key depends on it: 50 / 1 gives df50 and 50 / 2 gives df25, while the configured
        // sizes 12 and 30 do not appear.
        float scale;
        _ttfConfig config;
        std::string key;
    } cases[] = {
        {1.0f, _ttfConfig(kDejaVu, 12), dejavu + "_DYNAMIC_12_outline_0"},
        // The glyph collection is not part of the key.
        {1.0f, _ttfConfig(kDejaVu, 12, GlyphCollection::NEHE), dejavu + "_DYNAMIC_12_outline_0"},
        {1.0f, _ttfConfig(kDejaVu, 12, GlyphCollection::DYNAMIC, nullptr, false, 2), dejavu + "_DYNAMIC_12_outline_2"},
        // Distance fields render once at the label's distance-field size...
        {1.0f, _ttfConfig(kDejaVu, 12, GlyphCollection::DYNAMIC, nullptr, true), dejavu + "_DYNAMIC_df50_outline_0"},
        {2.0f, _ttfConfig(kDejaVu, 30, GlyphCollection::DYNAMIC, nullptr, true), dejavu + "_DYNAMIC_df25_outline_0"},
        // ...but not with an outline.
        {1.0f, _ttfConfig(kDejaVu, 14, GlyphCollection::DYNAMIC, nullptr, true, 1), dejavu + "_DYNAMIC_14_outline_1"},
    };
    // Each case ends with its atlas gone. The first two share a key, so a leftover reference from
    // the first would make the count in the second start at 2 instead of 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Director::getInstance()->setContentScaleFactor(c.scale);
        FontAtlas* first = FontAtlasCache::getFontAtlasTTF(c.config);
        ASSERT_NE(nullptr, first);
        // Looking an atlas up by key takes no reference: the count on the next line is still 1.
        // Only getFontAtlasTTF adds a user.
        EXPECT_EQ(first, FontAtlasCache::getCachedFontAtlas(c.key));
        EXPECT_EQ(1u, first->getReferenceCount());
        FontAtlas* second = FontAtlasCache::getFontAtlasTTF(c.config);
        EXPECT_EQ(first, second);
        EXPECT_EQ(2u, first->getReferenceCount());

        // Two gets need two releases. The first returns true but leaves the entry, the second
        // removes it, and from then on both pointers dangle, so only the key is used.
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
        EXPECT_EQ(first, FontAtlasCache::getCachedFontAtlas(c.key));
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
        EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(c.key));
        // The font went with its atlas, and the file's bytes with the font.
        EXPECT_EQ(0, FontFreeType::getCachedFontDataReferenceCount(kDejaVu));
    }
}

TEST_F(FontAtlasCacheTest, BitmapFontAtlasesAreSharedWhateverTheImageOffset)
{
    const std::string path = kFonts + "basic.fnt";
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT(path, Vec2(2, 4));
    ASSERT_NE(nullptr, first);
    // Bitmap fonts take the key form of a CUSTOM collection with size 0 and no distance field.
    EXPECT_EQ(first, FontAtlasCache::getCachedFontAtlas(path + "_CUSTOM_0"));
    // The offset is not in the key, so this call returns the atlas built with (2, 4) and its own
    // zero offset has no effect on the letters read below.
    FontAtlas* second = FontAtlasCache::getFontAtlasFNT(path, Vec2::ZERO);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2u, first->getReferenceCount());
    FontLetterDefinition a;
    ASSERT_TRUE(second->getLetterDefinitionForChar(u'A', a));
    EXPECT_EQ(3.0f, a.u);

    // The binary file is another font under its own key.
    FontAtlas* binary = FontAtlasCache::getFontAtlasFNT(kFonts + "basic-binary.fnt");
    ASSERT_NE(nullptr, binary);
    EXPECT_NE(first, binary);

    // Both pointers name the same atlas, so these two releases pay back the two gets and their
    // order does not matter.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(path + "_CUSTOM_0"));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(binary));
    EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(kFonts + "basic-binary.fnt_CUSTOM_0"));
}

TEST_F(FontAtlasCacheTest, FailuresAreNotStoredAndForeignAtlasesNotReleased)
{
    const char* failing[] = {"bad/missing.fnt", "bad/missing-page.fnt", "bad/no-letters.fnt", "bad/long-line.fnt"};
    for (const char* name : failing) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasFNT(kFonts + name));
        // The key a successful load would have used. Finding nothing there shows that the failure
        // left no entry behind.
        EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(kFonts + name + "_CUSTOM_0"));
    }
    // A bitmap description is no TrueType file, and the next path does not exist; both give null.
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasTTF(_ttfConfig((kFonts + "basic.fnt").c_str(), 12)));
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasTTF(_ttfConfig("/nowhere/font.ttf", 12)));

    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    FontFNT* font = FontFNT::create(kFonts + "basic.fnt");
    ASSERT_NE(nullptr, font);
    // Made directly from the font, so the cache has no entry for it. The refused release must
    // leave the count at 1, and the test drops that reference itself.
    FontAtlas* foreign = font->createFontAtlas();
    ASSERT_NE(nullptr, foreign);
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(foreign));
    EXPECT_EQ(1u, foreign->getReferenceCount());
    foreign->release();
}

TEST_F(FontAtlasCacheTest, PurgeKeepsSinglePageAtlasesAndTheDirectorDropsDescriptions)
{
    FontAtlas* ttf = FontAtlasCache::getFontAtlasTTF(_ttfConfig(kDejaVu, 16));
    FontAtlas* fnt = FontAtlasCache::getFontAtlasFNT(kFonts + "basic.fnt");
    ASSERT_NE(nullptr, ttf);
    ASSERT_NE(nullptr, fnt);
    BMFontConfiguration* description = FNTConfigLoadFile(kFonts + "basic.fnt");
    ASSERT_NE(nullptr, description);
    // Keeps the description alive and its count readable after the purge. The pool is then cleared
    // so that no pending autorelease is counted: what remains afterwards is this reference and the
    // font's, 2 in all.
    description->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    Director::getInstance()->purgeCachedData();
    // The purge neither removes the atlases nor changes their counts, so users holding these
    // pointers can go on drawing.
    EXPECT_EQ(ttf, FontAtlasCache::getCachedFontAtlas(std::string(kDejaVu) + "_DYNAMIC_16_outline_0"));
    EXPECT_EQ(fnt, FontAtlasCache::getCachedFontAtlas(kFonts + "basic.fnt_CUSTOM_0"));
    EXPECT_EQ(1u, ttf->getReferenceCount());
    EXPECT_EQ(1u, fnt->getReferenceCount());
    // The description cache let go; the font keeps its own reference.
    EXPECT_EQ(2u, description->getReferenceCount());
    description->release();

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(ttf));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(fnt));
}

} // namespace
