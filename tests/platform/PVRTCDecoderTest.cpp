#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "kite/platform/ktPVRTCDecoder.h"

using kite::PVRTDecompressPVRTC;

namespace {

using PVRTCDecoderPixel = std::array<int, 4>;
using Bytes = std::vector<unsigned char>;

// Colour data halves. Colour A sits in bits 1-15 (bit 0 is the mode bit),
// colour B in bits 16-31.
uint32_t opaqueA(uint32_t r5, uint32_t g5, uint32_t b4) { return 0x8000 | r5 << 10 | g5 << 5 | b4 << 1; }
uint32_t opaqueB(uint32_t r5, uint32_t g5, uint32_t b5) { return (0x8000 | r5 << 10 | g5 << 5 | b5) << 16; }
uint32_t translucentA(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b3) { return a3 << 12 | r4 << 8 | g4 << 4 | b3 << 1; }
uint32_t translucentB(uint32_t a3, uint32_t r4, uint32_t g4, uint32_t b4) { return (a3 << 12 | r4 << 8 | g4 << 4 | b4) << 16; }
constexpr uint32_t kPVRTCDecoderModeBit = 1;

void putWord(Bytes& out, uint32_t modulation, uint32_t colour)
{
    for (uint32_t v : {modulation, colour})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

Bytes uniformWords(int count, uint32_t modulation, uint32_t colour)
{
    Bytes data;
    for (int i = 0; i < count; ++i)
        putWord(data, modulation, colour);
    return data;
}

PVRTCDecoderPixel pVRTCDecoderPixelAt(const Bytes& image, int width, int x, int y)
{
    const unsigned char* p = &image[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Bytes decode(const Bytes& data, int width, int height, bool twoBit)
{
    Bytes image(size_t(width) * height * 4, 0);
    EXPECT_EQ(int(data.size()), PVRTDecompressPVRTC(data.data(), data.size(), width, height, image.data(), twoBit));
    return image;
}

// 4-bit modulation codes equal to the pixel's column.
constexpr uint32_t kCodeByColumn = 0xE4E4E4E4;

} // namespace

TEST(PVRTCDecoderTest, UniformFourBitImageBlendsByModulation)
{
    // Red A, blue B everywhere: the upscaled colours are exact, and column x
    // uses weight 0, 3, 5 or 8 eighths of B.
    const Bytes data = uniformWords(4, kCodeByColumn, opaqueA(31, 0, 0) | opaqueB(0, 0, 31));
    const Bytes image = decode(data, 8, 8, false);
    const PVRTCDecoderPixel expected[4] = {{255, 0, 0, 255}, {159, 0, 95, 255}, {95, 0, 159, 255}, {0, 0, 255, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(expected[x % 4], pVRTCDecoderPixelAt(image, 8, x, y)) << x << "," << y;
}

TEST(PVRTCDecoderTest, PunchThroughModeClearsAlphaOfCodeTwo)
{
    const Bytes data = uniformWords(4, kCodeByColumn, opaqueA(31, 0, 0) | opaqueB(0, 0, 31) | kPVRTCDecoderModeBit);
    const Bytes image = decode(data, 8, 8, false);
    const PVRTCDecoderPixel expected[4] = {{255, 0, 0, 255}, {127, 0, 127, 255}, {127, 0, 127, 0}, {0, 0, 255, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(expected[x % 4], pVRTCDecoderPixelAt(image, 8, x, y)) << x << "," << y;
}

TEST(PVRTCDecoderTest, ColourLayouts)
{
    struct Case
    {
        uint32_t colour;
        PVRTCDecoderPixel a, b;
    };
    const Case cases[] = {
        // Opaque: A's 4-bit blue widens to 5 bits; B is 5:5:5.
        {opaqueA(16, 8, 15) | opaqueB(1, 31, 17), {132, 66, 255, 255}, {8, 255, 140, 255}},
        // Translucent: 4-bit channels (A's blue 3-bit) and a 3-bit alpha doubled.
        {translucentA(4, 15, 8, 5) | translucentB(7, 0, 0, 15), {255, 140, 181, 136}, {0, 0, 255, 238}},
        {translucentA(0, 0, 0, 0) | translucentB(1, 1, 2, 3), {0, 0, 0, 0}, {16, 33, 49, 34}},
    };
    for (const Case& c : cases) {
        // Column 0 shows A alone, column 3 B alone.
        const Bytes image = decode(uniformWords(4, kCodeByColumn, c.colour), 8, 8, false);
        EXPECT_EQ(c.a, pVRTCDecoderPixelAt(image, 8, 4, 5)) << std::hex << c.colour;
        EXPECT_EQ(c.b, pVRTCDecoderPixelAt(image, 8, 7, 5)) << std::hex << c.colour;
    }
}

TEST(PVRTCDecoderTest, WordsAreTwiddledAndColoursUpscaledBilinearly)
{
    // Block (x, y) of the grid holds red 5-bit value 4 * (x + gridWidth * y)
    // as colour A; with modulation 0 the image is the upscaled A. Words are
    // stored in the order listed.
    struct Shape
    {
        int width, height, gridWidth;
        std::vector<std::pair<int, int>> order;
    };
    const Shape shapes[] = {
        {16, 8, 4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}},
        {8, 16, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}}},
    };
    for (const Shape& s : shapes) {
        auto red5 = [&s](int bx, int by) { return uint32_t(4 * (bx + s.gridWidth * by)); };
        Bytes data;
        for (const auto& block : s.order)
            putWord(data, 0, opaqueA(red5(block.first, block.second), 0, 0) | opaqueB(0, 0, 0));
        const Bytes image = decode(data, s.width, s.height, false);

        // Block centres show their own word exactly.
        for (const auto& block : s.order) {
            const uint32_t r = red5(block.first, block.second);
            EXPECT_EQ((PVRTCDecoderPixel {int(r << 3 | r >> 2), 0, 0, 255}),
                      pVRTCDecoderPixelAt(image, s.width, block.first * 4 + 2, block.second * 4 + 2))
                << s.width << "x" << s.height << " block " << block.first << "," << block.second;
        }
    }

    // Between centres, and wrapping round the edges (16 x 8 grid above):
    // halfway between 0 and 4 is 2 (16); between 12 and 0 is 6 (49);
    // between row 1 (16) and row 0 wrapped is 8 (66); a quarter of the way
    // from 0 to 4 is 1 (8); the middle of four words 0, 4, 16, 20 is 10 (82).
    Bytes data;
    const std::pair<int, int> order[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
    for (const auto& block : order)
        putWord(data, 0, opaqueA(uint32_t(4 * (block.first + 4 * block.second)), 0, 0) | opaqueB(0, 0, 0));
    const Bytes image = decode(data, 16, 8, false);
    EXPECT_EQ(16, pVRTCDecoderPixelAt(image, 16, 4, 2)[0]);
    EXPECT_EQ(49, pVRTCDecoderPixelAt(image, 16, 0, 2)[0]);
    EXPECT_EQ(66, pVRTCDecoderPixelAt(image, 16, 2, 0)[0]);
    EXPECT_EQ(8, pVRTCDecoderPixelAt(image, 16, 3, 2)[0]);
    EXPECT_EQ(82, pVRTCDecoderPixelAt(image, 16, 4, 4)[0]);
}

TEST(PVRTCDecoderTest, SquareGridInterleavesAllBits)
{
    // 32 x 32 in 4-bit mode: an 8 x 8 grid; block (5, 3) is word
    // y0 | x0 << 1 | y1 << 2 | x1 << 3 | y2 << 4 | x2 << 5 = 39.
    Bytes data = uniformWords(64, 0, opaqueA(0, 0, 0) | opaqueB(0, 0, 0));
    Bytes word;
    putWord(word, 0, opaqueA(0, 31, 0) | opaqueB(0, 0, 0));
    std::copy(word.begin(), word.end(), data.begin() + 39 * 8);
    const Bytes image = decode(data, 32, 32, false);
    EXPECT_EQ((PVRTCDecoderPixel {0, 255, 0, 255}), pVRTCDecoderPixelAt(image, 32, 22, 14));
    EXPECT_EQ((PVRTCDecoderPixel {0, 0, 0, 255}), pVRTCDecoderPixelAt(image, 32, 14, 22));
}

TEST(PVRTCDecoderTest, TwoBitDirectModeUsesOneBitPerPixel)
{
    // 16 x 8 in 2-bit mode: a 2 x 2 grid of 8 x 4 blocks; odd columns take B.
    const Bytes data = uniformWords(4, 0xAAAAAAAA, opaqueA(31, 0, 0) | opaqueB(0, 0, 31));
    const Bytes image = decode(data, 16, 8, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(x % 2 ? (PVRTCDecoderPixel {0, 0, 255, 255}) : (PVRTCDecoderPixel {255, 0, 0, 255}), pVRTCDecoderPixelAt(image, 16, x, y))
                << x << "," << y;
}

TEST(PVRTCDecoderTest, TwoBitInterpolatedModesFillTheCheckerboard)
{
    // Black A, white B, so a pixel's value is 255 × weight / 8. Stored codes
    // (x + y even) are 3 on block rows 0 and 2 and 0 on rows 1 and 3. The
    // first code's low bit picks the interpolation kind; when set, the centre
    // code's low bit (bit 20) picks vertical (1) or horizontal (0). Those two
    // codes then read as their high bit doubled (3 here).
    enum Kind
    {
        kAllFour,
        kHorizontal,
        kVertical
    };
    struct Case
    {
        Kind kind;
        uint32_t modulation;
    };
    const Case cases[] = {{kAllFour, 0x00FF00FE}, {kHorizontal, 0x00EF00FF}, {kVertical, 0x00FF00FF}};
    for (const Case& c : cases) {
        const Bytes data = uniformWords(4, c.modulation, opaqueA(0, 0, 0) | opaqueB(31, 31, 31) | kPVRTCDecoderModeBit);
        const Bytes image = decode(data, 16, 8, true);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool evenRow = (y % 4) % 2 == 0;
                int expected;
                if ((x + y) % 2 == 0)
                    expected = evenRow ? 255 : 0; // stored
                else if (c.kind == kAllFour)
                    expected = 127; // (8 + 8 + 0 + 0 + 2) / 4 = 4
                else if (c.kind == kHorizontal)
                    expected = evenRow ? 255 : 0; // left and right share the row
                else
                    expected = evenRow ? 0 : 255; // up and down are the other rows
                EXPECT_EQ((PVRTCDecoderPixel {expected, expected, expected, 255}), pVRTCDecoderPixelAt(image, 16, x, y))
                    << "kind " << c.kind << " at " << x << "," << y;
            }
    }
}

TEST(PVRTCDecoderTest, SmallImagesUseTheMinimumGrid)
{
    struct Case
    {
        int width, height;
        bool twoBit;
        int bytes;
    };
    const Case cases[] = {
        {8, 8, false, 32},
        {4, 4, false, 32},
        {1, 1, false, 32},
        {2, 16, false, 64},
        {8, 8, true, 32},
        {32, 8, true, 64},
        {4, 2, true, 32},
    };
    for (const Case& c : cases) {
        const Bytes data = uniformWords(c.bytes / 8, 0, opaqueA(0, 31, 0) | opaqueB(0, 0, 0));
        // Exactly width × height pixels: the rest of the grid is never written.
        Bytes image(size_t(c.width) * c.height * 4, 0);
        EXPECT_EQ(c.bytes, PVRTDecompressPVRTC(data.data(), data.size(), c.width, c.height, image.data(), c.twoBit))
            << c.width << "x" << c.height;
        EXPECT_EQ((PVRTCDecoderPixel {0, 255, 0, 255}), pVRTCDecoderPixelAt(image, c.width, c.width - 1, c.height - 1));
        EXPECT_EQ(0, PVRTDecompressPVRTC(data.data(), data.size() - 1, c.width, c.height, image.data(), c.twoBit));
    }
}

TEST(PVRTCDecoderTest, RefusesBadInputWithoutWriting)
{
    const Bytes data = uniformWords(16, 0, opaqueA(31, 31, 15) | opaqueB(31, 31, 31));
    Bytes image(16 * 16 * 4, 0xCD);
    const Bytes untouched = image;
    EXPECT_EQ(0, PVRTDecompressPVRTC(data.data(), 127, 16, 16, image.data(), false)); // needs 128
    EXPECT_EQ(0, PVRTDecompressPVRTC(data.data(), 0, 1, 1, image.data(), true));
    EXPECT_EQ(0, PVRTDecompressPVRTC(data.data(), data.size(), 12, 8, image.data(), false)); // not a power of two
    EXPECT_EQ(0, PVRTDecompressPVRTC(data.data(), data.size(), 8, 0, image.data(), false));
    EXPECT_EQ(0, PVRTDecompressPVRTC(data.data(), data.size(), -8, 8, image.data(), false));
    EXPECT_EQ(0, PVRTDecompressPVRTC(nullptr, data.size(), 8, 8, image.data(), false));
    EXPECT_EQ(0, PVRTDecompressPVRTC(data.data(), data.size(), 1 << 30, 1 << 30, image.data(), false));
    EXPECT_EQ(untouched, image);
}
