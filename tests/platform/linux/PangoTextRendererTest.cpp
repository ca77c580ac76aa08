#include "kite/platform/linux/PangoTextRenderer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kite/platform/linux/FileUtilsLinux.h"

using namespace kite;

namespace {

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char* const kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A rendered bitmap and coarse views of it.
struct Bitmap
{
    int width = 0;
    int height = 0;
    Data pixels;

    const unsigned char* at(int x, int y) const
    {
        return pixels.getBytes() + (static_cast<size_t>(y) * width + x) * 4;
    }
};

// The smallest rectangle holding every pixel whose alpha exceeds the
// threshold; empty (maxX < minX) when there is none.
struct Ink
{
    int minX = 1 << 30;
    int minY = 1 << 30;
    int maxX = -1;
    int maxY = -1;

    bool empty() const { return maxX < minX; }
    int width() const { return empty() ? 0 : maxX - minX + 1; }
    int height() const { return empty() ? 0 : maxY - minY + 1; }
    float centreX() const { return (minX + maxX) / 2.0f; }
    float centreY() const { return (minY + maxY) / 2.0f; }
};

Ink inkOf(const Bitmap& bitmap, int threshold = 32)
{
    Ink ink;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (bitmap.at(x, y)[3] > threshold) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        }
    }
    return ink;
}

// Rows that hold ink, gathered into bands separated by empty rows.
int inkBands(const Bitmap& bitmap)
{
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < bitmap.height; ++y) {
        bool rowHasInk = false;
        for (int x = 0; x < bitmap.width && !rowHasInk; ++x) {
            rowHasInk = bitmap.at(x, y)[3] > 32;
        }
        if (rowHasInk && !inBand) {
            ++bands;
        }
        inBand = rowHasInk;
    }
    return bands;
}

// How many of the line-high row strips hold ink.
int linesWithInk(const Bitmap& bitmap, int lineHeight)
{
    int lines = 0;
    for (int top = 0; top < bitmap.height; top += lineHeight) {
        bool found = false;
        for (int y = top; y < std::min(bitmap.height, top + lineHeight) && !found; ++y) {
            for (int x = 0; x < bitmap.width && !found; ++x) {
                found = bitmap.at(x, y)[3] > 32;
            }
        }
        lines += found;
    }
    return lines;
}

FontDefinition definition(int size, float boxW = 0, float boxH = 0)
{
    FontDefinition def;
    def.fontName = "DejaVuSans";
    def.fontSize = size;
    def.fontDimensions = Size(boxW, boxH);
    return def;
}

class PangoTextRendererTest : public ::testing::Test
{
protected:
    bool render(const char* text, const FontDefinition& def, uint8_t align, Bitmap& out)
    {
        return renderer.renderText(text, def, align, out.pixels, out.width, out.height);
    }

    Bitmap mustRender(const char* text, const FontDefinition& def, uint8_t align = 0x11)
    {
        Bitmap bitmap;
        EXPECT_TRUE(render(text, def, align, bitmap)) << text;
        EXPECT_EQ(bitmap.pixels.getSize(), static_cast<ssize_t>(bitmap.width) * bitmap.height * 4);
        return bitmap;
    }

    // The height of one line at the size: a one-line fitted render.
    int lineHeight(int size) { return mustRender("Hg", definition(size)).height; }

    PangoTextRenderer renderer;
};

} // namespace

TEST_F(PangoTextRendererTest, AlignmentPutsInkWhereExpected)
{
    struct Case
    {
        uint8_t align;
        char h; // 'l', 'c', 'r'
        char v; // 't', 'c', 'b'
    };
    const Case cases[] = {
        {0x11, 'l', 't'},
        {0x13, 'c', 't'},
        {0x12, 'r', 't'},
        {0x31, 'l', 'c'},
        {0x33, 'c', 'c'},
        {0x32, 'r', 'c'},
        {0x21, 'l', 'b'},
        {0x23, 'c', 'b'},
        {0x22, 'r', 'b'},
        // Nibbles other than 2 and 3 count as left and top.
        {0x00, 'l', 't'},
        {0x44, 'l', 't'},
    };
    const int boxW = 300;
    const int boxH = 150;
    const int lh = lineHeight(24);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align 0x" << std::hex << int(c.align));
        const Bitmap bitmap = mustRender("Hi", definition(24, boxW, boxH), c.align);
        ASSERT_EQ(bitmap.width, boxW);
        ASSERT_EQ(bitmap.height, boxH);
        const Ink ink = inkOf(bitmap);
        ASSERT_FALSE(ink.empty());
        ASSERT_LT(ink.width(), 60);
        switch (c.h) {
        case 'l':
            EXPECT_LT(ink.minX, 6);
            break;
        case 'r':
            EXPECT_GT(ink.maxX, boxW - 7);
            break;
        default:
            EXPECT_NEAR(ink.centreX(), boxW / 2.0f, 4.0f);
        }
        switch (c.v) {
        case 't':
            EXPECT_LT(ink.maxY, lh);
            break;
        case 'b':
            EXPECT_GE(ink.minY, boxH - lh);
            break;
        default:
            EXPECT_GE(ink.minY, (boxH - lh) / 2);
            EXPECT_LT(ink.maxY, (boxH + lh) / 2 + 1);
        }
    }
}

TEST_F(PangoTextRendererTest, EachLineIsAlignedOnItsOwn)
{
    // The short line sits at the left, the centre or the right of the long one.
    const Bitmap left = mustRender("WWWWWW\nI", definition(20), 0x11);
    const Bitmap centre = mustRender("WWWWWW\nI", definition(20), 0x13);
    const Bitmap right = mustRender("WWWWWW\nI", definition(20), 0x12);
    const int lh = lineHeight(20);
    auto secondLine = [&](const Bitmap& b) {
        Bitmap copy;
        copy.width = b.width;
        copy.height = b.height - lh;
        copy.pixels.copy(b.at(0, lh), static_cast<ssize_t>(copy.width) * copy.height * 4);
        return inkOf(copy);
    };
    const int width = left.width;
    EXPECT_LT(secondLine(left).maxX, width / 4);
    EXPECT_NEAR(secondLine(centre).centreX(), width / 2.0f, 3.0f);
    EXPECT_GT(secondLine(right).minX, width * 3 / 4);
}

TEST_F(PangoTextRendererTest, FillColourAndAlphaArePremultiplied)
{
    struct Case
    {
        Color3B colour;
        uint8_t alpha;
    };
    const Case cases[] = {
        {Color3B(255, 255, 255), 255},
        {Color3B(255, 0, 0), 255},
        {Color3B(0, 200, 100), 255},
        {Color3B(255, 255, 255), 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b)
                                        << " alpha " << int(c.alpha));
        FontDefinition def = definition(32);
        def.fontFillColor = c.colour;
        def.fontAlpha = c.alpha;
        const Bitmap bitmap = mustRender("M", def);
        int maxAlpha = 0;
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                const unsigned char* p = bitmap.at(x, y);
                const int a = p[3];
                maxAlpha = std::max(maxAlpha, a);
                // Each channel is the colour times the pixel's alpha.
                EXPECT_NEAR(p[0], c.colour.r * a / 255.0, 1.0);
                EXPECT_NEAR(p[1], c.colour.g * a / 255.0, 1.0);
                EXPECT_NEAR(p[2], c.colour.b * a / 255.0, 1.0);
            }
        }
        // The stems of "M" are fully covered.
        EXPECT_NEAR(maxAlpha, c.alpha, 1);
    }
}

TEST_F(PangoTextRendererTest, StrokePadsTheBitmapAndWidensTheInk)
{
    FontDefinition plain = definition(40);
    plain.fontFillColor = Color3B(255, 0, 0);
    const Bitmap unstroked = mustRender("O", plain);

    FontDefinition stroked = plain;
    stroked.strokeEnabled = true;
    stroked.strokeColor = Color3B(0, 0, 255);
    stroked.strokeSize = 6.0f;
    const Bitmap outlined = mustRender("O", stroked);

    EXPECT_EQ(outlined.width, unstroked.width + 12);
    EXPECT_EQ(outlined.height, unstroked.height + 12);

    const Ink inner = inkOf(unstroked);
    const Ink outer = inkOf(outlined);
    // The outline reaches half its size beyond the glyph edge on each side,
    // and the glyph moves in by the padding.
    EXPECT_NEAR(outer.width(), inner.width() + 6, 2);
    EXPECT_NEAR(outer.height(), inner.height() + 6, 2);
    EXPECT_NEAR(outer.minX, inner.minX + 6 - 3, 1);
    EXPECT_NEAR(outer.minY, inner.minY + 6 - 3, 1);

    // Outline colour at the outer edge, fill colour in the stems.
    const int midY = (outer.minY + outer.maxY) / 2;
    const unsigned char* edge = outlined.at(outer.minX + 1, midY);
    EXPECT_GT(edge[2], 200);
    EXPECT_LT(edge[0], 40);
    bool fillFound = false;
    for (int x = outer.minX; x <= outer.maxX && !fillFound; ++x) {
        const unsigned char* p = outlined.at(x, midY);
        fillFound = p[0] > 250 && p[2] < 5 && p[3] == 255;
    }
    EXPECT_TRUE(fillFound);

    // Enabled with no size, or with a size but not enabled: no outline.
    FontDefinition zero = plain;
    zero.strokeEnabled = true;
    FontDefinition off = plain;
    off.strokeSize = 6.0f;
    for (const FontDefinition& def : {zero, off}) {
        const Bitmap b = mustRender("O", def);
        EXPECT_EQ(b.width, unstroked.width);
        EXPECT_EQ(b.height, unstroked.height);
        EXPECT_EQ(0, memcmp(b.pixels.getBytes(), unstroked.pixels.getBytes(), unstroked.pixels.getSize()));
    }
}

TEST_F(PangoTextRendererTest, FittedBitmapIsTheTextSize)
{
    const int lh = lineHeight(20);
    const Bitmap one = mustRender("Hello", definition(20));
    const Bitmap two = mustRender("Hello\nHello", definition(20));
    const Bitmap wider = mustRender("Hello Hello", definition(20));
    EXPECT_EQ(one.height, lh);
    EXPECT_EQ(two.height, 2 * lh);
    EXPECT_EQ(two.width, one.width);
    EXPECT_GT(wider.width, 2 * one.width);
    EXPECT_EQ(inkBands(two), 2);
    // The glyphs fill the fitted box: ink reaches close to both sides.
    const Ink ink = inkOf(one);
    EXPECT_LT(ink.minX, 4);
    EXPECT_GT(ink.maxX, one.width - 4);
    // Blank lines keep their height.
    EXPECT_EQ(mustRender("A\n\nB", definition(20)).height, 3 * lh);
}

TEST_F(PangoTextRendererTest, FixedBoxPadsOrCrops)
{
    const int lh = lineHeight(20);
    const Bitmap fitted = mustRender("Hello", definition(20));

    // Larger box: the bitmap is the box, the ink unchanged in size.
    const Bitmap padded = mustRender("Hello", definition(20, 400, 200));
    EXPECT_EQ(padded.width, 400);
    EXPECT_EQ(padded.height, 200);
    EXPECT_EQ(inkOf(padded).width(), inkOf(fitted).width());
    EXPECT_EQ(inkOf(padded).height(), inkOf(fitted).height());

    // Fractional boxes are truncated to whole pixels.
    const Bitmap fractional = mustRender("Hello", definition(20, 400.9f, 200.5f));
    EXPECT_EQ(fractional.width, 400);
    EXPECT_EQ(fractional.height, 200);

    // A box two and a half lines high keeps two whole lines of four.
    const Bitmap cropped = mustRender("one\ntwo\nthree\nfour", definition(20, 200, lh * 2 + lh / 2));
    EXPECT_EQ(cropped.height, lh * 2 + lh / 2);
    EXPECT_EQ(inkBands(cropped), 2);
    EXPECT_LT(inkOf(cropped).maxY, 2 * lh);

    // Bottom alignment puts the kept lines at the bottom of the box.
    const Bitmap croppedBottom = mustRender("one\ntwo\nthree\nfour", definition(20, 200, lh * 2 + lh / 2), 0x21);
    EXPECT_GE(inkOf(croppedBottom).minY, lh / 2);

    // A box lower than one line still shows the top of the first line.
    const Bitmap low = mustRender("Hello", definition(20, 200, 8));
    EXPECT_EQ(low.height, 8);
    EXPECT_FALSE(inkOf(low).empty());

    // A box narrower than the text wraps it; narrower than one glyph cuts it.
    const Bitmap narrow = mustRender("W", definition(40, 10, 0));
    EXPECT_EQ(narrow.width, 10);
    EXPECT_EQ(narrow.height, lineHeight(40));
    EXPECT_FALSE(inkOf(narrow).empty());
}

TEST_F(PangoTextRendererTest, WrapsAtWordsWithinTheWidth)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    const int lh = lineHeight(20);
    const Bitmap wide = mustRender(text, definition(20));
    EXPECT_EQ(wide.height, lh);

    int previousLines = 1;
    for (int width : {300, 150, 90}) {
        SCOPED_TRACE(width);
        const Bitmap wrapped = mustRender(text, definition(20, static_cast<float>(width), 0));
        EXPECT_EQ(wrapped.width, width);
        ASSERT_EQ(wrapped.height % lh, 0);
        const int lines = wrapped.height / lh;
        EXPECT_GT(lines, previousLines);
        EXPECT_EQ(linesWithInk(wrapped, lh), lines);
        // Never more lines than words.
        EXPECT_LE(lines, 9);
        previousLines = lines;
    }
    // Wrapping breaks where a line feed would, dropping the space at the
    // break (so right and centred lines do not shift).
    const int firstLineWidth = mustRender("alpha beta", definition(20)).width;
    for (uint8_t align : {0x11, 0x13, 0x12}) {
        SCOPED_TRACE(int(align));
        const float box = static_cast<float>(firstLineWidth);
        const Bitmap wrapped = mustRender("alpha beta gamma", definition(20, box, 0), align);
        const Bitmap broken = mustRender("alpha beta\ngamma", definition(20, box, 0), align);
        ASSERT_EQ(wrapped.height, 2 * lh);
        ASSERT_EQ(wrapped.pixels.getSize(), broken.pixels.getSize());
        EXPECT_EQ(0, memcmp(wrapped.pixels.getBytes(), broken.pixels.getBytes(), broken.pixels.getSize()));
    }

    // Words wider than the box break between characters.
    const Bitmap longWord = mustRender("WWWWWWWWWW", definition(20, 50, 0));
    EXPECT_GT(longWord.height / lh, 3);
    EXPECT_LE(inkOf(longWord).maxX, 50);
}

TEST_F(PangoTextRendererTest, NonAsciiTextRenders)
{
    // "Grüße" and a line feed: two lines, both with ink.
    const Bitmap bitmap = mustRender("Gr\xC3\xBC\xC3\x9F"
                                     "e\nok",
                                     definition(24));
    EXPECT_EQ(inkBands(bitmap), 2);
    EXPECT_EQ(bitmap.height, 2 * lineHeight(24));
}

TEST_F(PangoTextRendererTest, ControlCharactersDrawNothing)
{
    // Other than tab, line feed and carriage return, as if they were not
    // there; a carriage return and line feed make one line break.
    const Bitmap plain = mustRender("ab\ncd", definition(24));
    for (const char* text : {"a\001b\n\033cd\177", "ab\r\ncd", "\002ab\037\n\003cd"}) {
        SCOPED_TRACE(text);
        const Bitmap bitmap = mustRender(text, definition(24));
        ASSERT_EQ(bitmap.width, plain.width);
        ASSERT_EQ(bitmap.height, plain.height);
        EXPECT_EQ(0, memcmp(bitmap.pixels.getBytes(), plain.pixels.getBytes(), plain.pixels.getSize()));
    }
}

TEST_F(PangoTextRendererTest, ASkinToneAfterNoEmojiBaseInANarrowBoxIsDrawn)
{
    // A skin-tone modifier that follows no emoji base joins the character
    // before it, yet a line may break before it; closing punctuation after
    // it, in a box narrower than what comes before that break, made Pango
    // abort the process.
    const struct
    {
        const char* text;
        int size;
        float boxW;
    } cases[] = {
        {"\xEF\xBC\x8C\xE3\x80\x8C\xF0\x9F\x8F\xBB\xF0\x9F\x8F\xBB\xEF\xBC\x8C\xE3\x80\x8C", 26, 39}, // ，「🏻🏻，「
        {"\xE3\x80\x8C\xF0\x9F\x8F\xBB\xF0\x9F\x8F\xBB\xEF\xBC\x8C", 26, 58}, // 「🏻🏻，
        {"(\xF0\x9F\x8F\xBF\xF0\x9F\x8F\xBB\xE3\x80\x81", 26, 10}, // (🏿🏻、
        {"a\xF0\x9F\x8F\xBB,", 26, 10}, // a🏻,
        {"\xF0\x9F\x8F\xBC\xF0\x9F\x8F\xBF\xEF\xBC\x8C", 20, 10}, // 🏼🏿，
        {"\xF0\x9F\x87\xA6\xF0\x9F\x8F\xBF\xE3\x80\x82", 26, 10}, // 🇦🏿。
        {"ok\n\xEF\xBC\x8C\xE3\x80\x8C\xF0\x9F\x8F\xBB\xF0\x9F\x8F\xBB\xEF\xBC\x8C\xE3\x80\x8C", 24, 39}, // a second paragraph
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FontDefinition def = definition(c.size, c.boxW);
        def.fontName = "sans-serif";
        const Bitmap bitmap = mustRender(c.text, def);
        EXPECT_EQ(bitmap.width, static_cast<int>(c.boxW));
        // The modifiers show as their colour swatches.
        int coloured = 0;
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                const unsigned char* p = bitmap.at(x, y);
                coloured += p[3] > 128 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 40;
            }
        }
        EXPECT_GT(coloured, 0);
    }
}

TEST_F(PangoTextRendererTest, RefusesBadRequestsAndLeavesOutputsAlone)
{
    renderer.setMaxBitmapSize(256);
    EXPECT_EQ(renderer.getMaxBitmapSize(), 256);

    FontDefinition stroked = definition(20, 250, 0);
    stroked.strokeEnabled = true;
    stroked.strokeSize = 4.0f; // 250 + 2 x 4 > 256
    FontDefinition zeroSize = definition(0);
    FontDefinition negativeSize = definition(-5);
    FontDefinition hugeSize = definition(1000);
    FontDefinition negativeBox = definition(20, -1, 0);
    FontDefinition nanBox = definition(20, 0, NAN);
    FontDefinition hugeStroke = definition(20);
    hugeStroke.strokeEnabled = true;
    hugeStroke.strokeSize = 1e30f;

    struct Case
    {
        const char* what;
        const char* text;
        FontDefinition def;
    };
    const Case cases[] = {
        {"null text", nullptr, definition(20)},
        {"malformed UTF-8", "ab\xC3\x28", definition(20)},
        {"truncated UTF-8", "ab\xE2\x82", definition(20)},
        {"empty text, fitted", "", definition(20)},
        {"only a line feed, fitted", "\n", definition(20)},
        {"font size 0", "Hi", zeroSize},
        {"negative font size", "Hi", negativeSize},
        {"font size above the cap", "Hi", hugeSize},
        {"negative dimension", "Hi", negativeBox},
        {"NaN dimension", "Hi", nanBox},
        {"box wider than the cap", "Hi", definition(20, 257, 10)},
        {"box higher than the cap", "Hi", definition(20, 10, 300)},
        {"stroke padding past the cap", "Hi", stroked},
        {"huge stroke", "Hi", hugeStroke},
        {"fitted text wider than the cap", "This text is far wider than the cap allows", definition(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap bitmap;
        bitmap.width = -7;
        bitmap.height = -9;
        EXPECT_FALSE(render(c.text, c.def, 0x11, bitmap));
        EXPECT_TRUE(bitmap.pixels.isNull());
        EXPECT_EQ(bitmap.width, -7);
        EXPECT_EQ(bitmap.height, -9);
    }

    // Right at the cap is fine.
    const Bitmap atCap = mustRender("Hi", definition(20, 256, 256));
    EXPECT_EQ(atCap.width, 256);
    EXPECT_EQ(atCap.height, 256);
    // An empty text in a fixed box is a blank bitmap of the box.
    const Bitmap blank = mustRender("", definition(20, 30, 10));
    EXPECT_EQ(blank.width, 30);
    EXPECT_TRUE(inkOf(blank, 0).empty());

    // The cap never exceeds what a 16-bit side holds.
    renderer.setMaxBitmapSize(1 << 20);
    EXPECT_EQ(renderer.getMaxBitmapSize(), PangoTextRenderer::ABSOLUTE_MAX_BITMAP_SIZE);
    renderer.setMaxBitmapSize(0);
    EXPECT_GT(renderer.getMaxBitmapSize(), 0);
    EXPECT_LE(renderer.getMaxBitmapSize(), PangoTextRenderer::ABSOLUTE_MAX_BITMAP_SIZE);
}

TEST_F(PangoTextRendererTest, FontNamesResolveToFilesOrFallBack)
{
    // Installed fonts by family, PostScript name or file name, ignoring
    // case, spaces and any folder or extension given with the name.
    EXPECT_EQ(renderer.resolveFontPath("DejaVuSerif"), kSerif);
    EXPECT_EQ(renderer.resolveFontPath("dejavu serif"), kSerif);
    EXPECT_EQ(renderer.resolveFontPath("DejaVu Serif"), kSerif);
    EXPECT_EQ(renderer.resolveFontPath("some/folder/DejaVuSerif.otf"), kSerif);
    EXPECT_EQ(renderer.resolveFontPath(kSerif), kSerif);
    EXPECT_EQ(renderer.resolveFontPath("DejaVuSans-Bold"), kSansBold);

    // Unknown and empty names fall back to the system font.
    const std::string system = renderer.resolveFontPath(PangoTextRenderer::SYSTEM_FONT_FAMILY);
    EXPECT_EQ(system, kSans);
    EXPECT_EQ(renderer.resolveFontPath("NoSuchFont-Regular"), system);
    EXPECT_EQ(renderer.resolveFontPath("Arial"), system);
    EXPECT_EQ(renderer.resolveFontPath(""), system);

    // An unknown name renders as the system font does; a known one as itself.
    FontDefinition unknown = definition(24);
    unknown.fontName = "NoSuchFont-Regular";
    FontDefinition systemFont = definition(24);
    systemFont.fontName = PangoTextRenderer::SYSTEM_FONT_FAMILY;
    FontDefinition serif = definition(24);
    serif.fontName = "DejaVuSerif";
    const Bitmap fallback = mustRender("Fallback", unknown);
    const Bitmap direct = mustRender("Fallback", systemFont);
    ASSERT_EQ(fallback.pixels.getSize(), direct.pixels.getSize());
    EXPECT_EQ(0, memcmp(fallback.pixels.getBytes(), direct.pixels.getBytes(), direct.pixels.getSize()));
    const Bitmap serifBitmap = mustRender("Fallback", serif);
    EXPECT_TRUE(serifBitmap.pixels.getSize() != direct.pixels.getSize()
                || memcmp(serifBitmap.pixels.getBytes(), direct.pixels.getBytes(), direct.pixels.getSize()) != 0);

    // With no usable font at all nothing renders.
    renderer.setSystemFontDirectories({});
    EXPECT_EQ(renderer.resolveFontPath("DejaVuSerif"), "");
    Bitmap none;
    EXPECT_FALSE(render("Hi", unknown, 0x11, none));
    EXPECT_TRUE(none.pixels.isNull());
}

TEST_F(PangoTextRendererTest, BundleFontsComeBeforeSystemFonts)
{
    char folder[] = "/tmp/kite_font_bundle_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string root = folder;
    ASSERT_EQ(0, system(("mkdir -p '" + root + "/fonts' '" + root + "/art'").c_str()));
    auto copyFont = [](const char* from, const std::string& to) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
    };
    // "Game" under fonts/, "Title" at the root and "DejaVuSans" shadowed by
    // a serif file, all serif faces so the choice is visible; a broken file
    // is skipped.
    copyFont(kSerif, root + "/fonts/Game.ttf");
    copyFont(kSerif, root + "/Title.ttf");
    copyFont(kSerif, root + "/fonts/DejaVuSans.ttf");
    copyFont(kSerif, root + "/art/Logo.ttf");
    {
        std::ofstream(root + "/fonts/Broken.ttf") << "not a font";
    }

    FileUtilsLinux::setBundleRoot(root);
    FileUtils::getInstance()->purgeCachedEntries();

    EXPECT_EQ(renderer.resolveFontPath("Game"), root + "/fonts/Game.ttf");
    EXPECT_EQ(renderer.resolveFontPath("fonts/Game.ttf"), root + "/fonts/Game.ttf");
    EXPECT_EQ(renderer.resolveFontPath("Title"), root + "/Title.ttf");
    EXPECT_EQ(renderer.resolveFontPath("art/Logo.ttf"), root + "/art/Logo.ttf");
    EXPECT_EQ(renderer.resolveFontPath("DejaVuSans"), root + "/fonts/DejaVuSans.ttf");
    EXPECT_EQ(renderer.resolveFontPath("Broken"), kSans);

    FontDefinition game = definition(24);
    game.fontName = "Game";
    FontDefinition serif = definition(24);
    serif.fontName = kSerif;
    const Bitmap fromBundle = mustRender("Bundle", game);
    const Bitmap fromSystem = mustRender("Bundle", serif);
    ASSERT_EQ(fromBundle.pixels.getSize(), fromSystem.pixels.getSize());
    EXPECT_EQ(0, memcmp(fromBundle.pixels.getBytes(), fromSystem.pixels.getBytes(), fromSystem.pixels.getSize()));

    FileUtilsLinux::setBundleRoot("");
    FileUtils::getInstance()->purgeCachedEntries();
    ASSERT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
}

TEST_F(PangoTextRendererTest, TextsFromSeveralThreadsComeOutAsFromOne)
{
    // The font configuration and Pango's objects are shared: the first text
    // sets them up while others wait, a text asked for while another renders
    // waits for it, and every one comes out whole.
    const FontDefinition def = definition(20, 160, 0);
    const char* const text = "Threads 决一高下 🎉 مرحبا";
    const Bitmap expected = mustRender(text, def);
    PangoTextRenderer shared;
    std::atomic<int> wrong {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                Bitmap bitmap;
                if (!shared.renderText(text, def, 0x11, bitmap.pixels, bitmap.width, bitmap.height)
                    || bitmap.width != expected.width || bitmap.height != expected.height
                    || memcmp(bitmap.pixels.getBytes(), expected.pixels.getBytes(), expected.pixels.getSize()) != 0)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(PangoTextRendererTest, ALongTextInASmallBoxShowsTheLinesOfItsWholeLayoutAtOnce)
{
    // Each text laid out whole (no height) and, followed by more than a
    // hundred kilobytes of the same, in a box a few lines high: the box shows
    // the whole layout's first lines, pixel for pixel, and takes no time.
    // The texts hold what a line depends on beyond its own characters:
    // digits taking the script of the Han character after them, a paragraph
    // whose direction comes from a Hebrew word after its numbers, brackets
    // whose direction comes from the Hebrew letter after them, Arabic
    // joining, combining accents, line feeds.
    const std::string words = "kite flies over the quiet harbour while gulls circle, ";
    const struct
    {
        const char* name;
        std::string text;
        int size;
        int boxW;
        int boxH;
    } cases[] = {
        {"words", words, 12, 40, 40},
        {"one word", std::string(400, 'a'), 12, 40, 30},
        {"digits before Han", std::string(3000, '1') + "\xE5\x86\xB3", 12, 40, 30},
        {"numbers before Hebrew", [] {
             std::string numbers;
             while (numbers.size() < 3000)
                 numbers += "12 345 (6) ";
             return numbers + "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ";
         }(),
         12, 60, 40},
        {"brackets between Hebrew letters", "a \xD7\x90 " + std::string(3000, '(') + "\xD7\x91", 12, 60, 40},
        {"Arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85 \xD9\x81\xD9\x8A \xD8\xA7\xD9\x84\xD9\x84\xD8\xB9\xD8\xA8\xD8\xA9 ", 16, 100, 60},
        {"Chinese", "\xE5\xA4\xA9\xE4\xB8\x8B\xE8\x8B\xB1\xE9\x9B\x84\xEF\xBC\x8C\xE8\xB0\x81\xE8\x83\xBD\xE4\xB8\x8E\xE6\x88\x91\xE5\x86\xB3\xE4\xB8\x80\xE9\xAB\x98\xE4\xB8\x8B\xE3\x80\x82", 16, 100, 50},
        {"accents", "e\xCC\x81\xCC\x82 ", 12, 40, 30},
        {"line feeds", "line one\nline two\n\n", 12, 100, 30},
    };
    renderer.setMaxBitmapSize(PangoTextRenderer::ABSOLUTE_MAX_BITMAP_SIZE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        while (text.size() < 3000)
            text += c.text;
        std::string longText = text;
        while (longText.size() < 128 * 1024)
            longText += text;

        FontDefinition def = definition(c.size, static_cast<float>(c.boxW), 0);
        def.fontName = "";
        const Bitmap whole = mustRender(text.c_str(), def);
        Bitmap one;
        ASSERT_TRUE(render(text.substr(0, text.find_first_of(" \n")).c_str(), definition(c.size), 0x11, one));
        const int lineHeight = one.height;
        def.fontDimensions = Size(static_cast<float>(c.boxW), static_cast<float>(c.boxH));
        const auto start = std::chrono::steady_clock::now();
        const Bitmap boxed = mustRender(longText.c_str(), def);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 1.0);

        ASSERT_EQ(boxed.width, whole.width);
        ASSERT_EQ(boxed.height, c.boxH);
        const int kept = std::max(1, c.boxH / lineHeight) * lineHeight;
        ASSERT_GT(whole.height, kept);
        const size_t keptBytes = static_cast<size_t>(kept) * boxed.width * 4;
        EXPECT_EQ(0, memcmp(boxed.pixels.getBytes(), whole.pixels.getBytes(), keptBytes));
        Bitmap below = boxed;
        below.height = c.boxH - kept;
        below.pixels.copy(boxed.pixels.getBytes() + keptBytes, boxed.pixels.getSize() - keptBytes);
        EXPECT_TRUE(inkOf(below, 0).empty());
        EXPECT_FALSE(inkOf(whole).empty());
    }
}

TEST_F(PangoTextRendererTest, LinesBreakAsInTheFirstTextDrawnWhateverCameBefore)
{
    // Each text drawn after another (a long one after the first part of
    // itself, which the cut lays out first) comes out as a renderer that
    // draws nothing else lays it out whole. Both break a line at a space
    // followed by marks, in a font whose Arabic a font drawn before fell
    // back to.
    const std::string arabicWord = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ";
    const std::string lre = "\xE2\x80\xAA";
    auto times = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += piece;
        return out;
    };
    const struct
    {
        const char* name;
        std::string before;
        std::string text;
        float boxW;
        float boxH;
    } cases[] = {
        {"a long text, cut", "",
         lre + "\xD7\x90" + times("\xE2\x80\x8F", 32) + "$" + times(lre, 64) + times(",", 16) + times(arabicWord, 2)
             + times("\xCC\x81", 8) + times("\xE3\x80\x8C", 8),
         70, 30},
        {"after a fallback", "\xD9\x85\xE3\x80\x8C", times(arabicWord, 3) + times("\xCC\x81", 3), 25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PangoTextRenderer drawer;
        PangoTextRenderer whole;
        whole.setLaysOutWholeTexts(true);
        FontDefinition def = definition(12, c.boxW, c.boxH);
        def.fontName = "";
        Data pixels;
        int width = 0;
        int height = 0;
        if (!c.before.empty())
            ASSERT_TRUE(drawer.renderText(c.before.c_str(), def, 0x11, pixels, width, height));
        Bitmap drawn;
        Bitmap first;
        ASSERT_TRUE(drawer.renderText(c.text.c_str(), def, 0x11, drawn.pixels, drawn.width, drawn.height));
        ASSERT_TRUE(whole.renderText(c.text.c_str(), def, 0x11, first.pixels, first.width, first.height));
        EXPECT_FALSE(inkOf(first).empty());
        ASSERT_EQ(drawn.width, first.width);
        ASSERT_EQ(drawn.height, first.height);
        EXPECT_EQ(inkBands(drawn), inkBands(first));
        EXPECT_EQ(0, memcmp(drawn.pixels.getBytes(), first.pixels.getBytes(), static_cast<size_t>(first.pixels.getSize())));
    }
}
