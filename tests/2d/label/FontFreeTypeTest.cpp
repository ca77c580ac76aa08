// FontFreeType without GL: loading and failing to load, shared file bytes,
// metrics, kerning, glyph bitmaps (plain and outlined).

#include "kite/2d/label/FontFreeType.h"

#include "kite/director/Director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace kite {
namespace {

// Exercises FontFreeType through its public calls on the DejaVu fonts installed with the system,
// without a GL context. Tests make their fonts through makeFont, whose owning pointer releases
// them at the end of the scope. The counts of cached file bytes are static state shared by all
// tests, so an expected 0 relies on earlier tests having let go of their fonts. The content scale
// factor, held by the Director, is shared in the same way and is put back by the test that changes
// it.
const char* kFontFreeTypeDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A file that cannot be opened yields an empty vector rather than an error, so callers check the
// size before slicing.
std::vector<char> fontFreeTypeReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is closed when the function returns, so the bytes are on disk before a font opens the
// path. Truncating lets a second run reuse the same names.
std::string writeTempFile(const std::string& name, const std::vector<char>& bytes)
{
    const std::string path = (std::filesystem::temp_directory_path() / ("kite_font_" + name)).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Fonts are reference counted: the pointer gives its reference back through release() and must not
// delete the font itself.
struct FontDeleter
{
    void operator()(FontFreeType* font) const
    {
        if (font)
            font->release();
    }
};
using FontPtr = std::unique_ptr<FontFreeType, FontDeleter>;

// A refused font comes back as an empty pointer, so the result can be tested like a bool.
FontPtr makeFont(const std::string& path, float size, bool distanceField = false, float outline = 0.0f)
{
    return FontPtr(FontFreeType::create(path, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline));
}

// A damaged file may either be refused, leaving nothing in the byte cache, or load and then answer
// all queries. The first four cases must take the first path.
TEST(FontFreeTypeTest, FilesThatAreNotUsableFontsFailCleanly)
{
    const std::vector<char> dejavu = fontFreeTypeReadFile(kFontFreeTypeDejaVu);
    // The slices below reach up to byte 2000, so a missing or short font has to stop the test
    // here.
    ASSERT_GT(dejavu.size(), 4096u);
    // These 12 bytes are the sfnt header: it announces tables whose directory records are then
    // absent.
    std::vector<char> headerOnly(dejavu.begin(), dejavu.begin() + 12);
    std::vector<char> truncated(dejavu.begin(), dejavu.begin() + 2000);
    // A valid table directory whose offsets and lengths point past the file.
    std::vector<char> lyingTables(dejavu.begin(), dejavu.begin() + 512);
    // Multiplying the index by a fixed constant gives scrambled bytes that are the same on each
    // run, so a failure can be repeated.
    std::vector<char> garbage(8192);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::vector<char> text = {'h', 'e', 'l', 'l', 'o', '\n'};

    struct Case
    {
        const char* name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"missing file", "/nonexistent/kite/none.ttf"},
        {"empty file", writeTempFile("empty.ttf", {})},
        {"text file", writeTempFile("text.ttf", text)},
        {"random bytes", writeTempFile("garbage.ttf", garbage)},
        {"header only", writeTempFile("header.ttf", headerOnly)},
        {"truncated font", writeTempFile("truncated.ttf", truncated)},
        {"tables past the end", writeTempFile("lying.ttf", lyingTables)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontPtr font = makeFont(c.path, 20);
        if (font) {
            // FreeType may accept a damaged file lazily; then every question
            // must still be answered without a crash.
            long w = 0, h = 0;
            Rect rect;
            int advance = 0;
            for (unsigned short code : {u'A', u'g', u' '})
                font->getGlyphBitmap(code, w, h, rect, advance);
            int letters = 0;
            // The count is that of the UTF-16 units, 3 for "AVA", whatever state the kerning data
            // is in.
            font->getHorizontalKerningForTextUTF16(u"AVA", letters);
            EXPECT_EQ(3, letters);
        } else {
            EXPECT_EQ(0, FontFreeType::getCachedFontDataReferenceCount(c.path)) << "bytes kept for a failed font";
        }
    }
    // The plainly broken ones must be refused.
    EXPECT_FALSE(makeFont(cases[0].path, 20));
    // The indices follow the order of the list above: 1 is empty, 2 is text, 3 is random bytes.
    // The truncated variants are left out because FreeType may open them.
    EXPECT_FALSE(makeFont(cases[1].path, 20));
    EXPECT_FALSE(makeFont(cases[2].path, 20));
    EXPECT_FALSE(makeFont(cases[3].path, 20));
}

TEST(FontFreeTypeTest, SizesThatAreNotUsableAreRefused)
{
    // NaN needs its own case: it compares false with everything, so a test such as size <= 0 does
    // not catch it.
    for (float size : {0.0f, -12.0f, 1e12f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(makeFont(kFontFreeTypeDejaVu, size));
    }
    // Five refusals in a row must leave no reference to the file's bytes behind.
    EXPECT_EQ(0, FontFreeType::getCachedFontDataReferenceCount(kFontFreeTypeDejaVu));
    // Nor is an outline too large to stroke.
    EXPECT_FALSE(makeFont(kFontFreeTypeDejaVu, 20, false, 1e12f));
    EXPECT_FALSE(makeFont(kFontFreeTypeDejaVu, 20, false, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(0, FontFreeType::getCachedFontDataReferenceCount(kFontFreeTypeDejaVu));
}

TEST(FontFreeTypeTest, FontsOfOneFileShareItsBytesUntilTheLastIsGone)
{
    EXPECT_EQ(0, FontFreeType::getCachedFontDataReferenceCount(kFontFreeTypeDejaVu));
    // Size and outline differ on purpose: the bytes are shared by path, not by font settings.
    FontPtr small = makeFont(kFontFreeTypeDejaVu, 12);
    FontPtr large = makeFont(kFontFreeTypeDejaVu, 48, false, 2.0f);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(2, FontFreeType::getCachedFontDataReferenceCount(kFontFreeTypeDejaVu));
    small.reset();
    EXPECT_EQ(1, FontFreeType::getCachedFontDataReferenceCount(kFontFreeTypeDejaVu));
    large.reset();
    EXPECT_EQ(0, FontFreeType::getCachedFontDataReferenceCount(kFontFreeTypeDejaVu));
}

TEST(FontFreeTypeTest, ShuttingFreeTypeDownWaitsForTheLastFont)
{
    FontPtr font = makeFont(kFontFreeTypeDejaVu, 20, false, 1.0f);
    ASSERT_TRUE(font);
    // Called while a font is alive, so the shutdown has to be put off until font.reset() below.
    FontFreeType::shutdownFreeType();
    // The face and stroker still work: the library outlives them.
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;
    EXPECT_NE(nullptr, font->getGlyphBitmap(u'B', w, h, rect, advance));
    font.reset();
    // With the last font gone the library may really be down, so this creation has to be able to
    // start it again.
    FontPtr again = makeFont(kFontFreeTypeDejaVu, 20, false, 1.0f);
    ASSERT_TRUE(again);
    EXPECT_NE(nullptr, again->getGlyphBitmap(u'B', w, h, rect, advance));
}

TEST(FontFreeTypeTest, MetricsFollowTheSizeAndTheContentScale)
{
    FontPtr font20 = makeFont(kFontFreeTypeDejaVu, 20);
    FontPtr font40 = makeFont(kFontFreeTypeDejaVu, 40);
    ASSERT_TRUE(font20 && font40);
    // DejaVu Sans: line height 1.164 em, ascender 0.928 em.
    EXPECT_NEAR(23, font20->getFontMaxHeight(), 1);
    EXPECT_NEAR(19, font20->getFontAscender(), 1);
    // Both heights are rounded to whole pixels on their own, hence a tolerance of 2.
    EXPECT_NEAR(2 * font20->getFontMaxHeight(), font40->getFontMaxHeight(), 2);

    Director* director = Director::getInstance();
    const float savedScale = director->getContentScaleFactor();
    director->setContentScaleFactor(2.0f);
    FontPtr scaled = makeFont(kFontFreeTypeDejaVu, 20, false, 1.5f);
    // Restored before the assertion, since a failing ASSERT returns at once and would leave scale
    // 2 to later tests.
    director->setContentScaleFactor(savedScale);
    ASSERT_TRUE(scaled);
    // 20 points at scale 2 are 40 pixels, so the height must equal that of the 40-point font
    // exactly. The outline scales too: 1.5 becomes 3.
    EXPECT_EQ(font40->getFontMaxHeight(), scaled->getFontMaxHeight());
    EXPECT_FLOAT_EQ(3.0f, scaled->getOutlineSize());
}

TEST(FontFreeTypeTest, KerningArrayKeepsTheContract)
{
    FontPtr sans = makeFont(kFontFreeTypeDejaVu, 40);
    FontPtr mono = makeFont(kDejaVuMono, 40);
    ASSERT_TRUE(sans && mono);

    // Starts at -1 so that the 0 expected for empty text must have been written by the call.
    int letters = -1;
    EXPECT_EQ(nullptr, sans->getHorizontalKerningForTextUTF16(u"", letters));
    EXPECT_EQ(0, letters);

    // "AVA" kerns in DejaVu Sans; a monospaced face kerns nothing.
    const std::u16string text = u"AVAx";
    std::unique_ptr<int[]> kerning = sans->getHorizontalKerningForTextUTF16(text, letters);
    ASSERT_NE(nullptr, kerning);
    ASSERT_EQ(4, letters);
    // Entry i is the kerning between characters i - 1 and i, so the first has none. Entry 1
    // belongs to the pair AV, entry 2 to VA.
    EXPECT_EQ(0, kerning[0]);
    EXPECT_LT(kerning[1], 0);
    EXPECT_LT(kerning[2], 0);
    EXPECT_EQ(sans->getHorizontalKerningForChars(u'A', u'V'), kerning[1]);
    EXPECT_EQ(0, sans->getHorizontalKerningForChars(u'A', 0xFFFF)) << "a code without a glyph kerns nothing";

    kerning = mono->getHorizontalKerningForTextUTF16(text, letters);
    ASSERT_NE(nullptr, kerning);
    ASSERT_EQ(4, letters);
    for (int i = 0; i < letters; ++i)
        EXPECT_EQ(0, kerning[i]) << i;
}

TEST(FontFreeTypeTest, GlyphBitmapsReportImageRectangleAndAdvance)
{
    FontPtr plain = makeFont(kFontFreeTypeDejaVu, 30);
    FontPtr outlined = makeFont(kFontFreeTypeDejaVu, 30, false, 2.0f);
    ASSERT_TRUE(plain && outlined);

    struct Case
    {
        unsigned short code;
        bool hasImage;
        bool hasAdvance;
    };
    // The space has an advance but no image; 0xFFFF has no glyph at all and so neither.
    const Case cases[] = {
        {u'A', true, true},
        {u'g', true, true},
        {u'.', true, true},
        {u' ', false, true},
        {0xFFFF, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        long w = -1, h = -1;
        Rect rect(1, 1, 1, 1);
        int advance = -1;
        unsigned char* bitmap = plain->getGlyphBitmap(c.code, w, h, rect, advance);
        EXPECT_EQ(c.hasImage, bitmap != nullptr);
        EXPECT_EQ(c.hasAdvance, advance > 0);
        const int plainAdvance = advance;
        if (c.hasImage) {
            EXPECT_NEAR(rect.size.width, w, 1);
            EXPECT_NEAR(rect.size.height, h, 1);
            EXPECT_GT(*std::max_element(bitmap, bitmap + w * h), 200);
        } else {
            EXPECT_EQ(0, rect.size.width);
            EXPECT_EQ(0, rect.size.height);
        }

        bitmap = outlined->getGlyphBitmap(c.code, w, h, rect, advance);
        EXPECT_EQ(c.hasImage, bitmap != nullptr);
        if (!c.hasAdvance) {
            EXPECT_EQ(0, advance);
            continue;
        }
        // An outline of 2 adds 2 pixels on the left and 2 on the right, 4 in all.
        EXPECT_EQ(plainAdvance + 4, advance) << "the outline widens the advance by twice its size";
        if (!c.hasImage)
            continue;
        EXPECT_EQ(w, rect.size.width);
        EXPECT_EQ(h, rect.size.height);
        // Two bytes a pixel: the outline covers where the glyph does, and more.
        int outlineOnly = 0;
        int glyphOutsideOutline = 0;
        // The buffer holds 2 * w * h bytes: for pixel i, byte 2i is the outline and byte 2i + 1
        // the glyph.
        for (long i = 0; i < w * h; ++i) {
            const int outline = bitmap[2 * i];
            const int glyph = bitmap[2 * i + 1];
            outlineOnly += outline > 128 && glyph == 0;
            // Comparing above 128 with exactly 0 leaves faint antialiased edge pixels out of the
            // count.
            glyphOutsideOutline += glyph > 128 && outline == 0;
        }
        EXPECT_GT(outlineOnly, 0);
        EXPECT_EQ(0, glyphOutsideOutline);
    }
}

} // namespace
} // namespace kite
