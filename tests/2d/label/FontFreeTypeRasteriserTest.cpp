// The glyph rasteriser on its own: nothing rendered before a face is set,
// glyph copies into a page clipped at the page's edges, and distance maps.

#include "kite/2d/label/FontFreeTypeRasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kite {
namespace {

TEST(FontFreeTypeRasteriserTest, WithoutAFaceNothingIsRendered)
{
    FontFreeTypeRasteriser rasteriser(false, 0.0f);
    long w = 7;
    long h = 7;
    Rect rect(1, 2, 3, 4);
    int advance = 5;
    EXPECT_EQ(nullptr, rasteriser.getGlyphBitmap(u'A', w, h, rect, advance));
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    EXPECT_EQ(0.0f, rect.size.width);
    EXPECT_EQ(0.0f, rect.size.height);
    EXPECT_EQ(0, advance);
}

TEST(FontFreeTypeRasteriserTest, CopiesIntoThePageStopAtItsEdges)
{
    // A 4 x 3 glyph of distinct bytes copied at each place: the page cells
    // written are those of the glyph inside the 512 x 512 page.
    struct Case
    {
        const char* name;
        int x, y;
        int written;
    };
    const Case cases[] = {
        {"inside", 10, 20, 12},
        {"past the left edge", -1, 0, 9},
        {"past the top edge", 0, -2, 4},
        {"past the right edge", 510, 100, 6},
        {"past the bottom corner", 511, 510, 2},
        {"wholly outside", 512, 0, 0},
    };
    std::vector<unsigned char> glyph(12);
    for (size_t i = 0; i < glyph.size(); ++i)
        glyph[i] = static_cast<unsigned char>(i + 1);
    FontFreeTypeRasteriser rasteriser(false, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> page(512 * 512, 0);
        rasteriser.renderCharAt(page.data(), c.x, c.y, glyph.data(), 4, 3);
        EXPECT_EQ(c.written, 512 * 512 - std::count(page.begin(), page.end(), 0));
        for (int gy = 0; gy < 3; ++gy) {
            for (int gx = 0; gx < 4; ++gx) {
                const int px = c.x + gx;
                const int py = c.y + gy;
                if (px >= 0 && px < 512 && py >= 0 && py < 512)
                    EXPECT_EQ(glyph[gy * 4 + gx], page[py * 512 + px]) << gx << "," << gy;
            }
        }
    }
}

// A width x height image, 255 in [x0, x1) x [y0, y1), `edge` in column x1
// (when edge > 0) and 0 elsewhere.
std::vector<unsigned char> rasteriserBlock(int width, int height, int x0, int x1, int y0, int y1, unsigned char edge = 0)
{
    std::vector<unsigned char> img(width * height, 0);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x)
            img[y * width + x] = 255;
        if (edge && x1 < width)
            img[y * width + x1] = edge;
    }
    return img;
}

TEST(FontFreeTypeRasteriserTest, DistanceMapHasAMarginOnEverySideAndTheExpectedSlope)
{
    // A full 10 x 12 glyph gives a 16 x 18 map: every margin cell (3 on each
    // side) lies outside, every glyph cell inside.
    const std::vector<unsigned char> full = rasteriserBlock(10, 12, 0, 10, 0, 12);
    const std::vector<unsigned char> map = FontFreeTypeRasteriser::makeDistanceMap(full.data(), 10, 12);
    ASSERT_EQ(16u * 18u, map.size());
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inGlyph = x >= 3 && x < 13 && y >= 3 && y < 15;
            if (inGlyph)
                EXPECT_GT(map[y * 16 + x], 128) << x << "," << y;
            else
                EXPECT_LT(map[y * 16 + x], 128) << x << "," << y;
        }
    }
    // 16 per pixel, measured to the half-pixel edge of the nearest covered
    // pixel: row 0 is 2.5 pixels out, row 1 1.5, on the top as on the left.
    EXPECT_NEAR(128 - 16 * 2.5, map[0 * 16 + 8], 2);
    EXPECT_NEAR(128 - 16 * 1.5, map[1 * 16 + 8], 2);
    EXPECT_NEAR(128 - 16 * 1.5, map[9 * 16 + 1], 2);
    EXPECT_NEAR(128 - 16 * 1.5, map[16 * 16 + 8], 2);

    // Cells on a half-covered edge column map to about 128; cells 8 and more
    // pixels inside clamp at 255; far outside clamps at 0.
    const std::vector<unsigned char> wide = rasteriserBlock(30, 30, 0, 20, 0, 30, 128);
    const std::vector<unsigned char> wideMap = FontFreeTypeRasteriser::makeDistanceMap(wide.data(), 30, 30);
    const int w = 36;
    EXPECT_NEAR(128, wideMap[18 * w + 20 + 3], 8);
    EXPECT_EQ(255, wideMap[18 * w + 10 + 3]);
    EXPECT_GE(wideMap[18 * w + 3 + 10], wideMap[18 * w + 3 + 15]);

    const std::vector<unsigned char> empty(20 * 20, 0);
    const std::vector<unsigned char> emptyMap = FontFreeTypeRasteriser::makeDistanceMap(empty.data(), 20, 20);
    EXPECT_EQ(0, *std::max_element(emptyMap.begin(), emptyMap.end()));
}

} // namespace
} // namespace kite
