/*
 * Checks the ATITC block decoder by building 8- or 16-byte blocks by hand, decoding them into an
 * RGBA buffer and comparing pixels with values worked out beforehand. Tests of good input go
 * through decode, which itself expects success; the test of refused input calls atitc_decode
 * directly, because there the false result and the unchanged buffer are the point. The colour
 * cases cover both settings of the mode bit, the alpha cases put an 8-byte alpha block in front of
 * the colour block, and the clipping cases use levels that are not multiples of 4.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "kite/platform/ktATITCDecoder.h"

#include "tests/platform/DecoderTestSupport.h"

using kite::atitc_decode;
using kite::ATITCDecodeFlag;
using namespace kite::decodertest;

namespace {

// Top bit of endpoint 0. Clear, the four indices run from endpoint 0 to endpoint 1; set, they mean
// black, a difference, endpoint 0 and endpoint 1.
constexpr uint16_t kModeBit = 0x8000;

Bytes decode(const Bytes& blocks, int width, int height, ATITCDecodeFlag flag)
{
    return decodeWith(atitc_decode, blocks, width, height, flag);
}

} // namespace

TEST(ATITCDecoderTest, ModeClearInterpolatesBetweenEndpointsInOrder)
{
    // Endpoint 0 red (bits 10-14), endpoint 1 blue; output bytes are R, G, B, A.
    Bytes block;
    colourBlock(block, 0x7C00, 0x001F, kIndexByColumn);
    const Bytes image = decode(block, 4, 4, ATITCDecodeFlag::ATC_RGB);
    // The middle values 162 and 81 lie a little below the exact thirds of 248 (165.3 and 82.7), so
    // the decoder's own rounding is pinned here.
    const Pixel expected[4] = {{248, 0, 0, 255}, {162, 0, 81, 255}, {81, 0, 162, 255}, {0, 0, 248, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(expected[x], pixelAt(image, 4, x, y)) << x << "," << y;
}

TEST(ATITCDecoderTest, EndpointLayouts)
{
    struct Case
    {
        uint16_t c0, c1;
        uint32_t index;
        Pixel expected;
    };
    // Red and blue are only shifted up (15 << 3 = 120, 31 << 3 = 248), while 6-bit green also
    // repeats its high bits: 62 gives 62 << 2 | 62 >> 4 = 251, and 63 gives 255.
    const Case cases[] = {
        {0x000F, 0, 0, {0, 0, 120, 255}}, // endpoint 0 blue, bits 0-4
        {0x03E0, 0, 0, {0, 251, 0, 255}}, // endpoint 0 green from bits 4-9: 0b111110
        {0x0010, 0, 0, {0, 4, 128, 255}}, // bit 4 feeds both blue and green
        {0, 0xF800, 3, {248, 0, 0, 255}}, // endpoint 1 is 5:6:5
        {0, 0x07E0, 3, {0, 255, 0, 255}},
        {0, 0xFFFF, 3, {248, 255, 248, 255}},
    };
    for (const Case& c : cases) {
        Bytes block;
        colourBlock(block, c.c0, c.c1, allIndices(c.index));
        EXPECT_EQ(c.expected, pixelAt(decode(block, 4, 4, ATITCDecodeFlag::ATC_RGB), 4, 2, 1))
            << std::hex << c.c0 << " " << c.c1;
    }
}

TEST(ATITCDecoderTest, ModeSetGivesBlackDifferenceAndEndpoints)
{
    Bytes block;
    // Both endpoints decode to red 248, so indices 2 and 3 look alike here; the explicit-alpha
    // test uses red and blue endpoints and tells them apart.
    colourBlock(block, kModeBit | 0x7C00, 0xF800, kIndexByColumn);
    const Bytes image = decode(block, 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ((Pixel {0, 0, 0, 255}), pixelAt(image, 4, 0, 0)); // opaque black in an RGB texture
    EXPECT_EQ((Pixel {186, 0, 0, 255}), pixelAt(image, 4, 1, 0)); // 248 - 248/4
    EXPECT_EQ((Pixel {248, 0, 0, 255}), pixelAt(image, 4, 2, 0));
    EXPECT_EQ((Pixel {248, 0, 0, 255}), pixelAt(image, 4, 3, 0));

    struct Case
    {
        uint16_t c0, c1;
        Pixel colour1;
    };
    // Index 1 is endpoint 0 minus a quarter of endpoint 1. The floor comes after the subtraction:
    // 255 - 63.75 = 191.25 gives 191, whereas cutting the quarter to 63 first would give 192.
    const Case cases[] = {
        {kModeBit | 0x03F0, 0x07E0, {0, 191, 128, 255}}, // 255 - 255/4, floored
        {kModeBit, 0xFFFF, {0, 0, 0, 255}}, // below zero stays black, no wrap
        {kModeBit | 0x0C00, 0xF81F, {0, 0, 0, 255}}, // 24 - 62 in red, 0 - 62 in blue
    };
    for (const Case& c : cases) {
        Bytes b;
        colourBlock(b, c.c0, c.c1, allIndices(1));
        EXPECT_EQ(c.colour1, pixelAt(decode(b, 4, 4, ATITCDecodeFlag::ATC_RGB), 4, 3, 3)) << std::hex << c.c0;
    }
}

TEST(ATITCDecoderTest, ExplicitAlphaBlockComesFirstAndAppliesToEveryColour)
{
    Bytes block;
    putLE(block, 0xFEDCBA9876543210ull, 8); // pixel i: alpha nibble i
    colourBlock(block, kModeBit | 0x7C00, 0x001F, kIndexByColumn);
    const Bytes image = decode(block, 4, 4, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
    // Alpha 0 is a placeholder that the loop overwrites. Index 0 is black here too, but takes its
    // alpha from the alpha block like the other colours.
    const Pixel colours[4] = {{0, 0, 0, 0}, {248, 0, 0, 0}, {248, 0, 0, 0}, {0, 0, 248, 0}};
    for (int i = 0; i < 16; ++i) {
        Pixel expected = colours[i % 4];
        // A nibble widens to a byte by repeating itself, which is times 17: 0 stays 0 and 15
        // becomes 255.
        expected[3] = i * 17;
        EXPECT_EQ(expected, pixelAt(image, 4, i % 4, i / 4)) << i;
    }
}

TEST(ATITCDecoderTest, InterpolatedAlphaBlock)
{
    struct Case
    {
        int a0, a1, code, alpha;
    };
    // With a0 above a1 the steps are sevenths: code 7 of 255 and 0 is 255 / 7 = 36. Otherwise they
    // are fifths, with codes 6 and 7 fixed at 0 and 255: code 3 of 40 and 200 is (3 * 40 + 2 *
    // 200) / 5 = 104.
    const Case cases[] = {{255, 0, 7, 36}, {0, 255, 6, 0}, {0, 255, 7, 255}, {40, 200, 3, 104}};
    for (const Case& c : cases) {
        uint64_t codes = 0;
        for (int i = 0; i < 16; ++i)
            codes |= uint64_t(c.code) << (3 * i);
        Bytes block;
        // The two end values fill the low 16 bits and the sixteen 3-bit codes the other 48.
        putLE(block, uint64_t(c.a0) | uint64_t(c.a1) << 8 | codes << 16, 8);
        colourBlock(block, 0x7C00, 0x001F, allIndices(0));
        const Bytes image = decode(block, 4, 4, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
        EXPECT_EQ((Pixel {248, 0, 0, c.alpha}), pixelAt(image, 4, 1, 2)) << c.a0 << " " << c.a1 << " " << c.code;
    }
}

TEST(ATITCDecoderTest, EdgeBlocksAreClippedToTheLevel)
{
    struct Case
    {
        int width, height;
        ATITCDecodeFlag flag;
    };
    const Case cases[] = {{5, 6, ATITCDecodeFlag::ATC_RGB}, {2, 2, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA}, {7, 1, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA}};
    for (const Case& c : cases) {
        const bool alpha = c.flag != ATITCDecodeFlag::ATC_RGB;
        const int blocksX = (c.width + 3) / 4, blocksY = (c.height + 3) / 4;
        Bytes blocks;
        for (int n = 0; n < blocksX * blocksY; ++n) {
            // Both alpha blocks mean opaque: explicit nibbles of 15, or a0 = 255 with code 0 for
            // each pixel. One expected alpha of 255 then serves the three formats.
            if (alpha)
                putLE(blocks, c.flag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA ? ~0ull : 0xFF, 8);
            // Red n + 1 marks the block by its place in the data. It has to stay below 32, or it
            // would spill into the mode bit.
            colourBlock(blocks, uint16_t((n + 1) << 10), 0, allIndices(0));
        }
        const Bytes image = decode(blocks, c.width, c.height, c.flag);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Blocks are stored row by row. In the 5 x 6 level pixel (4, 5) belongs to block 1
                // * 2 + 1 = 3 and shows red 32.
                const int n = (y / 4) * blocksX + x / 4;
                EXPECT_EQ((Pixel {(n + 1) << 3, 0, 0, 255}), pixelAt(image, c.width, x, y))
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
    }
}

TEST(ATITCDecoderTest, RefusesBadInputWithoutWriting)
{
    Bytes blocks(64, 0x11);
    Bytes image(8 * 8 * 4, 0xCD);
    const Bytes untouched = image;
    // An 8 x 8 level has four blocks: 64 bytes with alpha, 32 without. A 3 x 3 level still needs
    // one whole block of 8 bytes. The first three calls are each one byte short.
    EXPECT_FALSE(atitc_decode(blocks.data(), 63, image.data(), 8, 8, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA));
    EXPECT_FALSE(atitc_decode(blocks.data(), 31, image.data(), 8, 8, ATITCDecodeFlag::ATC_RGB));
    EXPECT_FALSE(atitc_decode(blocks.data(), 7, image.data(), 3, 3, ATITCDecodeFlag::ATC_RGB));
    EXPECT_FALSE(atitc_decode(blocks.data(), 64, image.data(), 8, 8, static_cast<ATITCDecodeFlag>(0)));
    EXPECT_FALSE(atitc_decode(blocks.data(), 64, image.data(), 8, -1, ATITCDecodeFlag::ATC_RGB));
    EXPECT_FALSE(atitc_decode(nullptr, 64, image.data(), 8, 8, ATITCDecodeFlag::ATC_RGB));
    EXPECT_EQ(untouched, image);
    // The same blocks and buffer work once the arguments are right, so the refusals above came
    // from the arguments.
    EXPECT_TRUE(atitc_decode(blocks.data(), 64, image.data(), 8, 8, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA));
    EXPECT_NE(untouched, image);
}
