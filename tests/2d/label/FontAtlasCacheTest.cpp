// The font atlas cache: key texts, one atlas per font and settings shared
// by reference count, entries gone with the last user, failures not stored,
// the purge, and the Director's purge of the description cache.

#include "kite/2d/label/BMFontConfiguration.h"
#include "kite/2d/label/FontAtlas.h"
#include "kite/2d/label/FontAtlasCache.h"
#include "kite/2d/label/FontFNT.h"
#include "kite/2d/label/FontFreeType.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/renderer/TextureCache.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace kite;

namespace {

// The value ends in a slash, so the tests append file names to it directly.
const std::string kFontAtlasCacheFonts = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontAtlasCacheTest : public GLTestFixture
{
protected:
    // Undoes in order what a test may leave behind. The autorelease pool is emptied first, so that
    // references still waiting there are dropped before the caches are purged, and the base
    // fixture goes last. The scale is reset here because a failed ASSERT leaves a test early,
    // possibly with a scale of 2 still set.
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        FontFNT::purgeCachedData();
        Director::getInstance()->setContentScaleFactor(1.0f);
        Director::getInstance()->getTextureCache()->removeTextureForKey(kFontAtlasCacheFonts + "basic.png");
        GLTestFixture::TearDown();
    }
};

TEST(FontAtlasCacheKeyTest, GenerateFontName)
{
    // The key is the name, the collection and the size, with "df" before the size for distance
    // fields. Sizes are written as they come, without clamping: 0 gives "_0" and -3 with a
    // distance field gives "_df-3".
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
    // A std::string is needed because the suffixes below are joined with +, which does not work on
    // two character pointers.
    const std::string dejavu = kDejaVu;
    // The expected distance-field size is 50 divided by the content scale: 50 / 1 gives df50 and
    // 50 / 2 gives df25. The requested sizes, 12 and 30, do not appear in those keys.
    struct Case
    {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The scale has to be set before the atlas is requested, since the distance-field part of
        // the key depends on it.
        Director::getInstance()->setContentScaleFactor(c.scale);
        FontAtlas* first = FontAtlasCache::getFontAtlasTTF(c.config);
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(first, FontAtlasCache::getCachedFontAtlas(c.key));
        // Still one after the lookup above: getCachedFontAtlas hands out the pointer without
        // adding a reference, while getFontAtlasTTF adds one per call.
        EXPECT_EQ(1u, first->getReferenceCount());
        FontAtlas* second = FontAtlasCache::getFontAtlasTTF(c.config);
        EXPECT_EQ(first, second);
        EXPECT_EQ(2u, first->getReferenceCount());

        // True means that the cache knew the atlas, not that it was destroyed. This call takes the
        // count from 2 to 1 and the entry stays; the next one removes it.
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
        EXPECT_EQ(first, FontAtlasCache::getCachedFontAtlas(c.key));
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
        // From here on the atlas is looked up by key alone, because the pointer in first no longer
        // refers to a live object.
        EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(c.key));
        // The font went with its atlas, and the file's bytes with the font.
        EXPECT_EQ(0, FontFreeType::getCachedFontDataReferenceCount(kDejaVu));
    }
}

TEST_F(FontAtlasCacheTest, BitmapFontAtlasesAreSharedWhateverTheImageOffset)
{
    const std::string path = kFontAtlasCacheFonts + "basic.fnt";
    // Bitmap fonts are stored as a custom collection of size 0, hence the "_CUSTOM_0" ending
    // looked up below. The offset is not part of the key.
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT(path, Vec2(2, 4));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, FontAtlasCache::getCachedFontAtlas(path + "_CUSTOM_0"));
    FontAtlas* second = FontAtlasCache::getFontAtlasFNT(path, Vec2::ZERO);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2u, first->getReferenceCount());
    // The second request asked for no offset but found the stored atlas, so its letters stay where
    // the first request placed them.
    FontLetterDefinition a;
    ASSERT_TRUE(second->getLetterDefinitionForChar(u'A', a));
    EXPECT_EQ(3.0f, a.u);

    // The binary file is another font under its own key.
    FontAtlas* binary = FontAtlasCache::getFontAtlasFNT(kFontAtlasCacheFonts + "basic-binary.fnt");
    ASSERT_NE(nullptr, binary);
    EXPECT_NE(first, binary);

    // Two requests were made for this atlas, so two releases are due before its entry goes. The
    // binary font's atlas has its own count and is still there to be released afterwards.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(path + "_CUSTOM_0"));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(binary));
    EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(kFontAtlasCacheFonts + "basic-binary.fnt_CUSTOM_0"));
}

TEST_F(FontAtlasCacheTest, FailuresAreNotStoredAndForeignAtlasesNotReleased)
{
    // A failed request must give null and also leave no entry under the key it would have had, or
    // a later lookup would find a broken atlas.
    const char* failing[] = {"bad/missing.fnt", "bad/missing-page.fnt", "bad/no-letters.fnt", "bad/long-line.fnt"};
    for (const char* name : failing) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasFNT(kFontAtlasCacheFonts + name));
        EXPECT_EQ(nullptr, FontAtlasCache::getCachedFontAtlas(kFontAtlasCacheFonts + name + "_CUSTOM_0"));
    }
    // One path names an existing file that is not a TrueType font, the other names no file. The
    // temporary string behind c_str() lives until the end of the full expression, so the pointer
    // is valid throughout the call.
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasTTF(_ttfConfig((kFontAtlasCacheFonts + "basic.fnt").c_str(), 12)));
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasTTF(_ttfConfig("/nowhere/font.ttf", 12)));

    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    // Made directly from the font, this atlas has no cache entry even though the cache could load
    // the same file. The refused release must leave its count at 1, so the test drops that
    // reference itself.
    FontFNT* font = FontFNT::create(kFontAtlasCacheFonts + "basic.fnt");
    ASSERT_NE(nullptr, font);
    FontAtlas* foreign = font->createFontAtlas();
    ASSERT_NE(nullptr, foreign);
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(foreign));
    EXPECT_EQ(1u, foreign->getReferenceCount());
    foreign->release();
}

TEST_F(FontAtlasCacheTest, PurgeKeepsSinglePageAtlasesAndTheDirectorDropsDescriptions)
{
    FontAtlas* ttf = FontAtlasCache::getFontAtlasTTF(_ttfConfig(kDejaVu, 16));
    FontAtlas* fnt = FontAtlasCache::getFontAtlasFNT(kFontAtlasCacheFonts + "basic.fnt");
    ASSERT_NE(nullptr, ttf);
    ASSERT_NE(nullptr, fnt);
    BMFontConfiguration* description = FNTConfigLoadFile(kFontAtlasCacheFonts + "basic.fnt");
    ASSERT_NE(nullptr, description);
    // The test's own reference keeps the description readable after the purge. Emptying the pool
    // next drops pending references, so that the count checked below is exact: one for the font
    // and one for the test.
    description->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(ttf, FontAtlasCache::getCachedFontAtlas(std::string(kDejaVu) + "_DYNAMIC_16_outline_0"));
    EXPECT_EQ(fnt, FontAtlasCache::getCachedFontAtlas(kFontAtlasCacheFonts + "basic.fnt_CUSTOM_0"));
    // The purge neither takes nor drops a user's reference, so one release per atlas is still
    // enough at the end.
    EXPECT_EQ(1u, ttf->getReferenceCount());
    EXPECT_EQ(1u, fnt->getReferenceCount());
    // The description cache let go; the font keeps its own reference.
    EXPECT_EQ(2u, description->getReferenceCount());
    description->release();

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(ttf));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(fnt));
}

TEST_F(FontAtlasCacheTest, PurgeLetsUsersReplaceMultiPageAtlasesWhileItRuns)
{
    // Large letters rendered up front fill several pages.
    const _ttfConfig configs[] = {_ttfConfig(kDejaVu, 80, GlyphCollection::ASCII),
                                  _ttfConfig(kDejaVu, 72, GlyphCollection::ASCII)};
    // Atlases serve as plain addresses here, because they are destroyed before the second event
    // arrives. Configs are keyed by their address in the array, which is why the loops go over
    // them by reference; a copy would have another address.
    std::map<void*, const _ttfConfig*> users;
    std::map<const _ttfConfig*, FontAtlas*> replacements;
    for (const _ttfConfig& config : configs) {
        FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config);
        ASSERT_NE(nullptr, atlas);
        // A precondition for the rest: an atlas with a single page sends no purge events, and the
        // listeners would not run.
        ASSERT_GT(atlas->getTextures().size(), 1u);
        users[atlas] = &config;
    }

    // As labels do: give the atlas back on the first event (destroying it),
    // and ask again, for the letters in use only, on the second.
    int purged = 0;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    // The listeners need an enabled dispatcher. The earlier state is put back after the purge.
    dispatcher->setEnabled(true);
    EventListenerCustom* onPurge
        = dispatcher->addCustomEventListener(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* event) {
              ++purged;
              ASSERT_TRUE(users.count(event->getUserData()));
              // The test holds the one reference, so this release destroys the atlas and frees its
              // key for the replacement.
              EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(static_cast<FontAtlas*>(event->getUserData())));
          });
    EventListenerCustom* onReset
        = dispatcher->addCustomEventListener(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* event) {
              ASSERT_TRUE(users.count(event->getUserData()));
              // The event's user data is used as a map key and not dereferenced, since the atlas
              // is gone by now. The copied config differs in its collection alone, which is not
              // part of the key, so the replacement takes the old atlas's place in the cache.
              _ttfConfig again = *users[event->getUserData()];
              again.glyphs = GlyphCollection::DYNAMIC;
              replacements[users[event->getUserData()]] = FontAtlasCache::getFontAtlasTTF(again);
          });
    // Entries are removed and added by the listeners while this call runs, so the purge has to
    // cope with the cache changing under it.
    FontAtlasCache::purgeCachedData();
    // Both listeners capture local variables by reference and must be gone before the test
    // returns.
    dispatcher->removeEventListener(onPurge);
    dispatcher->removeEventListener(onReset);
    dispatcher->setEnabled(wasEnabled);

    // One event for each of the two original atlases; the replacements are not purged in turn.
    EXPECT_EQ(2, purged);
    ASSERT_EQ(2u, replacements.size());
    for (const _ttfConfig& config : configs) {
        SCOPED_TRACE(config.fontSize);
        FontAtlas* replacement = replacements[&config];
        ASSERT_NE(nullptr, replacement);
        // For size 80 the key ends in "_DYNAMIC_80_outline_0", the same one the ASCII atlas had.
        EXPECT_EQ(replacement, FontAtlasCache::getCachedFontAtlas(FontAtlasCache::generateFontName(kDejaVu, config.fontSize, GlyphCollection::DYNAMIC, false) + "_outline_0"));
        EXPECT_EQ(1u, replacement->getTextures().size());
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(replacement));
    }
    EXPECT_EQ(0, FontFreeType::getCachedFontDataReferenceCount(kDejaVu));
}

} // namespace
