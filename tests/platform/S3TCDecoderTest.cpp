/*
 * Checks the pixels that s3tc_decode produces for DXT1, DXT3 and DXT5 data. Tests build compressed
 * blocks in memory with the support helpers, decode them to four-channel pixels and compare chosen
 * pixels with literal values worked out beforehand. Single 4 x 4 blocks pin the colour and alpha
 * arithmetic, larger images pin block order and clipping at the edges, and the last test covers
 * return values and untouched output. Since the literals fix the rounding too, a decoder that
 * rounds differently fails here even if its picture looks the same.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "kite/platform/ktS3TCDecoder.h"

#include "tests/platform/DecoderTestSupport.h"

using kite::s3tc_decode;
using kite::S3TCDecodeFlag;
using namespace kite::decodertest;

namespace {

// The refusal test bypasses this wrapper and calls s3tc_decode directly, because it needs the
// return value and a buffer it filled itself.
Bytes decode(const Bytes& blocks, int width, int height, S3TCDecodeFlag flag)
{
    return decodeWith(s3tc_decode, blocks, width, height, flag);
}

} // namespace

TEST(S3TCDecoderTest, DXT1FourColourModeInterpolatesThirds)
{
    // Red and blue endpoints; column x of the block uses index x.
    Bytes block;
    colourBlock(block, 0xF800, 0x001F, kIndexByColumn);
    const Bytes image = decode(block, 4, 4, S3TCDecodeFlag::DXT1);
    // Exact thirds of 248 would be 82.7 and 165.3, so 81 and 162 pin the decoder's own arithmetic
    // rather than the ideal blend.
    const Pixel expected[4] = {{248, 0, 0, 255}, {0, 0, 248, 255}, {162, 0, 81, 255}, {81, 0, 162, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(expected[x], pixelAt(image, 4, x, y)) << x << "," << y;
}

TEST(S3TCDecoderTest, EndpointsWidenRedBlueByShiftAndGreenByReplication)
{
    struct Case
    {
        uint16_t colour;
        Pixel expected;
    };
    // Red and blue are shifted left by 3, so 31 becomes 248 and never 255. Green also repeats its
    // top bits: 32 gives 32 << 2 | 32 >> 4 = 130, and 63 reaches 255.
    const Case cases[] = {
        {0xFFFF, {248, 255, 248, 255}},
        {0x0400, {0, 130, 0, 255}}, // green 0b100000
        {0x0820, {8, 4, 0, 255}}, // red 1, green 1
    };
    for (const Case& c : cases) {
        Bytes block;
        colourBlock(block, c.colour, 0x0000, allIndices(0));
        EXPECT_EQ(c.expected, pixelAt(decode(block, 4, 4, S3TCDecodeFlag::DXT1), 4, 1, 1)) << std::hex << c.colour;
    }
}

TEST(S3TCDecoderTest, DXT1ThreeColourModeHasMidpointAndTransparentBlack)
{
    Bytes block;
    colourBlock(block, 0x001F, 0xF800, kIndexByColumn); // colour 0 < colour 1
    const Bytes image = decode(block, 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ((Pixel {0, 0, 248, 255}), pixelAt(image, 4, 0, 2));
    EXPECT_EQ((Pixel {248, 0, 0, 255}), pixelAt(image, 4, 1, 2));
    EXPECT_EQ((Pixel {124, 0, 124, 255}), pixelAt(image, 4, 2, 2));
    EXPECT_EQ((Pixel {0, 0, 0, 0}), pixelAt(image, 4, 3, 2));

    // Equal endpoints count as the three-colour mode too.
    Bytes equal;
    // Index 3 tells the modes apart: four-colour mode would blend the two equal endpoints into
    // opaque green, not transparent black.
    colourBlock(equal, 0x07E0, 0x07E0, allIndices(3));
    EXPECT_EQ((Pixel {0, 0, 0, 0}), pixelAt(decode(equal, 4, 4, S3TCDecodeFlag::DXT1), 4, 3, 3));
}

TEST(S3TCDecoderTest, DXT3TakesExplicitAlphaAndAlwaysFourColours)
{
    // Pixel i has alpha nibble i; pixel 8 has 0x8.
    Bytes block;
    // The alpha half must be appended before the colour half. Low byte first puts nibble 0 on
    // pixel 0.
    putLE(block, 0xFEDCBA9876543210ull, 8);
    colourBlock(block, 0x001F, 0xF800, allIndices(3)); // colour 0 < colour 1, still four colours
    const Bytes image = decode(block, 4, 4, S3TCDecodeFlag::DXT3);
    // A nibble widens by repeating itself, which equals multiplying by 17: 0x8 becomes 0x88 = 136.
    // Colour index 3 would be black in three-colour mode, so 162 and 81 prove the endpoint order
    // is ignored.
    for (int i = 0; i < 16; ++i) {
        const Pixel p = pixelAt(image, 4, i % 4, i / 4);
        EXPECT_EQ(i * 17, p[3]) << i;
        EXPECT_EQ((Pixel {162, 0, 81, i * 17}), p) << i;
    }
    EXPECT_EQ(136, pixelAt(image, 4, 0, 2)[3]);
}

TEST(S3TCDecoderTest, DXT5InterpolatedAlphaTable)
{
    struct Case
    {
        int a0, a1, code, alpha;
    };
    // With a0 > a1 the blend is in sevenths, truncated: code 2 of 255, 0 is 6 * 255 / 7 = 218.
    // Otherwise it is in fifths, with codes 6 and 7 fixed at 0 and 255: code 5 of 10, 20 is (10 +
    // 4 * 20) / 5 = 18. Equal endpoints take the second form.
    const Case cases[] = {
        {255, 0, 0, 255},
        {255, 0, 1, 0},
        {255, 0, 2, 218},
        {255, 0, 7, 36},
        {0, 255, 2, 51},
        {0, 255, 6, 0},
        {0, 255, 7, 255},
        {10, 20, 5, 18},
        {100, 100, 6, 0},
        {100, 100, 7, 255},
        {100, 100, 3, 100},
    };
    for (const Case& c : cases) {
        // The cast to 64 bits matters, as pixel 15 is shifted by 45.
        uint64_t codes = 0;
        for (int i = 0; i < 16; ++i)
            codes |= uint64_t(c.code) << (3 * i);
        Bytes block;
        putLE(block, uint64_t(c.a0) | uint64_t(c.a1) << 8 | codes << 16, 8);
        colourBlock(block, 0x001F, 0xF800, allIndices(0));
        const Bytes image = decode(block, 4, 4, S3TCDecodeFlag::DXT5);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ((Pixel {0, 0, 248, c.alpha}), pixelAt(image, 4, i % 4, i / 4))
                << c.a0 << " " << c.a1 << " code " << c.code << " pixel " << i;
    }
}

TEST(S3TCDecoderTest, DXT5CodesAreThreeBitsPerPixelAcrossBytes)
{
    // Pixel i takes code i % 8; with a0 > a1 code k is a known table entry.
    const int table[8] = {255, 0, 218, 182, 145, 109, 72, 36};
    // Codes straddle bytes, for example pixel 2 uses bits 6 to 8, so a decoder reading whole bytes
    // separately would fail here.
    uint64_t codes = 0;
    for (int i = 0; i < 16; ++i)
        codes |= uint64_t(i % 8) << (3 * i);
    Bytes block;
    putLE(block, 255 | codes << 16, 8);
    colourBlock(block, 0xFFFF, 0x0000, allIndices(0));
    const Bytes image = decode(block, 4, 4, S3TCDecodeFlag::DXT5);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(table[i % 8], pixelAt(image, 4, i % 4, i / 4)[3]) << i;
}

TEST(S3TCDecoderTest, BlocksFollowRowByRowWithImageStride)
{
    // 8 x 8: four solid blocks, red, green, blue, white.
    Bytes blocks;
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (uint16_t c : colours)
        colourBlock(blocks, c, 0x0000, allIndices(0));
    const Bytes image = decode(blocks, 8, 8, S3TCDecodeFlag::DXT1);
    // The probes sit at block corners, where a wrong stride or swapped blocks shows up: (3,3) ends
    // block 0, (4,0) starts block 1, (0,4) starts block 2 and (7,7) ends block 3.
    EXPECT_EQ((Pixel {248, 0, 0, 255}), pixelAt(image, 8, 3, 3));
    EXPECT_EQ((Pixel {0, 255, 0, 255}), pixelAt(image, 8, 4, 0));
    EXPECT_EQ((Pixel {0, 0, 248, 255}), pixelAt(image, 8, 0, 4));
    EXPECT_EQ((Pixel {248, 255, 248, 255}), pixelAt(image, 8, 7, 7));
}

TEST(S3TCDecoderTest, EdgeBlocksAreClippedToTheLevel)
{
    struct Case
    {
        int width, height;
    };
    // These sizes cut off the right edge, the bottom edge or both, and include levels smaller than
    // one block. None needs more than four blocks, so n + 1 fits the 5-bit red field.
    const Case cases[] = {{6, 5}, {8, 6}, {5, 8}, {2, 2}, {1, 1}, {3, 7}};
    for (const Case& c : cases) {
        // Block n of the level is solid with colour index n (red 5-bit n + 1).
        const int blocksX = (c.width + 3) / 4, blocksY = (c.height + 3) / 4;
        Bytes blocks;
        for (int n = 0; n < blocksX * blocksY; ++n)
            colourBlock(blocks, uint16_t((n + 1) << 11), 0x0000, allIndices(0));
        // Exactly the level's size, so AddressSanitizer sees any write past it.
        const Bytes image = decode(blocks, c.width, c.height, S3TCDecodeFlag::DXT1);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // In the 6 x 5 case, pixel (5,4) lies in block 1 * 2 + 1 = 3, so its red is 4 << 3
                // = 32.
                const int n = (y / 4) * blocksX + x / 4;
                EXPECT_EQ((Pixel {(n + 1) << 3, 0, 0, 255}), pixelAt(image, c.width, x, y))
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
    }
}

TEST(S3TCDecoderTest, RefusesBadInputWithoutWriting)
{
    // Four DXT5 blocks of 16 bytes make 64 in total. Their alpha halves are all zero, hence the
    // alpha of 0 in the final check.
    Bytes blocks;
    for (int n = 0; n < 4; ++n) {
        putLE(blocks, 0, 8);
        colourBlock(blocks, 0xF800, 0, allIndices(0));
    }
    Bytes image(8 * 8 * 4, 0xCD);
    const Bytes untouched = image;

    // 8 x 8 DXT5 needs 64 bytes; DXT1 of 6 x 6 needs 32 (ceil of the blocks).
    EXPECT_FALSE(s3tc_decode(blocks.data(), 63, image.data(), 8, 8, S3TCDecodeFlag::DXT5));
    EXPECT_FALSE(s3tc_decode(blocks.data(), 31, image.data(), 6, 6, S3TCDecodeFlag::DXT1));
    EXPECT_FALSE(s3tc_decode(blocks.data(), 0, image.data(), 1, 1, S3TCDecodeFlag::DXT1));
    EXPECT_FALSE(s3tc_decode(blocks.data(), blocks.size(), image.data(), 8, 8, static_cast<S3TCDecodeFlag>(2)));
    EXPECT_FALSE(s3tc_decode(blocks.data(), blocks.size(), image.data(), -4, 8, S3TCDecodeFlag::DXT5));
    EXPECT_FALSE(s3tc_decode(nullptr, 64, image.data(), 8, 8, S3TCDecodeFlag::DXT5));
    EXPECT_FALSE(s3tc_decode(blocks.data(), blocks.size(), nullptr, 8, 8, S3TCDecodeFlag::DXT5));
    // A huge size from a header must not overflow the size check.
    EXPECT_FALSE(s3tc_decode(blocks.data(), blocks.size(), image.data(), 0x7FFFFFFF, 0x7FFFFFFF, S3TCDecodeFlag::DXT5));
    // One comparison covers all the refusals above, since they share the same image.
    EXPECT_EQ(untouched, image);

    // A level with zero width is a success that needs no input and writes nothing, unlike the
    // negative width above.
    EXPECT_TRUE(s3tc_decode(blocks.data(), 0, image.data(), 0, 8, S3TCDecodeFlag::DXT1));
    EXPECT_EQ(untouched, image);
    // Decoding with exactly the required size shows that the 63-byte refusal was due to the one
    // missing byte.
    EXPECT_TRUE(s3tc_decode(blocks.data(), 64, image.data(), 8, 8, S3TCDecodeFlag::DXT5));
    EXPECT_EQ((Pixel {248, 0, 0, 0}), pixelAt(image, 8, 7, 7));
}
