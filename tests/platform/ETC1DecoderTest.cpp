/*
 * Checks the ETC1 decoder at three levels: single blocks, whole images, and the PKM header that
 * goes before the data in a file. Blocks are put together from their colour bytes, control byte
 * and index planes, with the planes chosen so that the four indices appear side by side in one
 * decode. Expected colours are worked out by hand from the base colours and the modifiers of the
 * codewords. The image tests then add what a single block cannot show: clipping at the edges, row
 * stride, 16-bit output and the refusal of bad arguments.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "kite/platform/ktETC1Decoder.h"

using namespace kite;

namespace {

using RGB = std::array<int, 3>;
using Bytes = std::vector<unsigned char>;

// An ETC1 block from its colour bytes, control byte and the two 16-bit
// index planes (bit x * 4 + y for pixel x, y).
Bytes etcBlock(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char control,
               uint16_t msbPlane, uint16_t lsbPlane)
{
    // Both planes are stored high byte first, after the four colour and control bytes.
    return {b0, b1, b2, control,
            static_cast<unsigned char>(msbPlane >> 8), static_cast<unsigned char>(msbPlane),
            static_cast<unsigned char>(lsbPlane >> 8), static_cast<unsigned char>(lsbPlane)};
}

// Index planes giving every pixel the index of its row, or of its column.
constexpr uint16_t kRowMsb = 0xCCCC, kRowLsb = 0xAAAA;
// Bits run down the columns, so a nibble is one column. 0xC sets the high bit for rows 2 and 3 and
// 0xA the low bit for rows 1 and 3, giving index y. The column planes do the same with whole
// nibbles, giving index x.
constexpr uint16_t kColumnMsb = 0xFF00, kColumnLsb = 0xF0F0;

RGB blockPixel(const unsigned char* block, int x, int y)
{
    const unsigned char* p = block + (y * 4 + x) * 3;
    return {p[0], p[1], p[2]};
}

// Individual mode: colours (255, 136, 0) and (0, 68, 255), codewords 0 and 7.
constexpr unsigned char kIndividualColours[3] = {0xF0, 0x84, 0x0F};
// The first half's codeword sits in bits 5-7 and the second's in bits 2-4. Bit 1 (differential)
// and bit 0 (flip) stay clear.
constexpr unsigned char kIndividualControl = (0 << 5) | (7 << 2);

// Indices 0 to 3 add the small modifier, add the large one, subtract the small, subtract the
// large. Codeword 0 has 2 and 8, so 136 gives 138, 144, 134, 128; codeword 7 has 47 and 183, so 68
// gives 115, 251, 21 and, clamped, 0.
const RGB kFirstHalf[4] = {{255, 138, 2}, {255, 144, 8}, {253, 134, 0}, {247, 128, 0}};
const RGB kSecondHalf[4] = {{47, 115, 255}, {183, 251, 255}, {0, 21, 208}, {0, 0, 72}};

Bytes pkmHeader(const char* magic, uint16_t format, uint16_t encodedWidth, uint16_t encodedHeight,
                uint16_t width, uint16_t height)
{
    // Takes exactly six characters of magic; with five big-endian 16-bit fields the header is 16
    // bytes long.
    Bytes h(magic, magic + 6);
    for (uint16_t v : {format, encodedWidth, encodedHeight, width, height}) {
        h.push_back(static_cast<unsigned char>(v >> 8));
        h.push_back(static_cast<unsigned char>(v));
    }
    return h;
}

} // namespace

TEST(ETC1DecoderTest, IndividualModeSideBySideHalves)
{
    const Bytes block = etcBlock(kIndividualColours[0], kIndividualColours[1], kIndividualColours[2],
                                 kIndividualControl, kRowMsb, kRowLsb);
    unsigned char out[48];
    etc1_decode_block(block.data(), out);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(x < 2 ? kFirstHalf[y] : kSecondHalf[y], blockPixel(out, x, y)) << x << "," << y;
}

TEST(ETC1DecoderTest, FlipBitStacksTheHalves)
{
    const Bytes block = etcBlock(kIndividualColours[0], kIndividualColours[1], kIndividualColours[2],
                                 kIndividualControl | 1, kColumnMsb, kColumnLsb);
    unsigned char out[48];
    etc1_decode_block(block.data(), out);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(y < 2 ? kFirstHalf[x] : kSecondHalf[x], blockPixel(out, x, y)) << x << "," << y;
}

TEST(ETC1DecoderTest, DifferentialModeAddsSignedDelta)
{
    // Bases red 16, green 0, blue 31 with deltas -4, +3, -1; codewords 1 and 2.
    const Bytes block = etcBlock(0x84, 0x03, 0xFF, (1 << 5) | (2 << 2) | 2, kRowMsb, kRowLsb);
    unsigned char out[48];
    etc1_decode_block(block.data(), out);
    const RGB first[4] = {{137, 5, 255}, {149, 17, 255}, {127, 0, 250}, {115, 0, 238}};
    const RGB second[4] = {{108, 33, 255}, {128, 53, 255}, {90, 15, 238}, {70, 0, 218}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(x < 2 ? first[y] : second[y], blockPixel(out, x, y)) << x << "," << y;

    // A base plus delta past 31 wraps within 5 bits: 31 + 3 -> 2 (expanded 16).
    const Bytes wrap = etcBlock(0xFB, 0, 0, 2, 0, 0);
    etc1_decode_block(wrap.data(), out);
    // Pixel (3, 0) lies in the second half, the one that uses base plus delta; the 2 in each
    // channel is the modifier of index 0.
    EXPECT_EQ((RGB {16 + 2, 2, 2}), blockPixel(out, 3, 0));
}

TEST(ETC1DecoderTest, ImageClipsEdgeBlocksAndKeepsStridePadding)
{
    // 6 x 6: four solid blocks (individual, index 0 of codeword 0: value*17 + 2).
    Bytes data;
    for (int n = 1; n <= 4; ++n) {
        // 0x11 * n puts n in both nibbles, so the two halves of the block have the same red and
        // the block is solid.
        const Bytes b = etcBlock(static_cast<unsigned char>(0x11 * n), 0, 0, 0, 0, 0);
        data.insert(data.end(), b.begin(), b.end());
    }
    // 18 bytes of pixels and 2 of padding per row. The padding must keep its 0xCD, since it may
    // belong to the caller.
    const unsigned int stride = 6 * 3 + 2;
    // Exactly the rows the image needs, the last one without padding.
    Bytes out(5 * stride + 6 * 3, 0xCD);
    ASSERT_EQ(0, etc1_decode_image(data.data(), data.size(), out.data(), 6, 6, 3, stride));
    for (unsigned int y = 0; y < 6; ++y) {
        for (unsigned int x = 0; x < 6; ++x) {
            // Blocks follow each other row by row: pixel (5, 4) is in block 1 + 2 + 1 = 4, with
            // red 4 * 17 + 2 = 70.
            const int n = 1 + int(y / 4) * 2 + int(x / 4);
            const unsigned char* p = &out[y * stride + x * 3];
            EXPECT_EQ((RGB {17 * n + 2, 2, 2}), (RGB {p[0], p[1], p[2]})) << x << "," << y;
        }
        if (y < 5) {
            EXPECT_EQ(0xCD, out[y * stride + 18]);
            EXPECT_EQ(0xCD, out[y * stride + 19]);
        }
    }
}

TEST(ETC1DecoderTest, PixelSizeTwoWritesLittleEndian565)
{
    const Bytes block = etcBlock(kIndividualColours[0], kIndividualColours[1], kIndividualColours[2],
                                 kIndividualControl, kRowMsb, kRowLsb);
    Bytes out(3 * 2 * 3, 0); // 3 x 3 of a 4 x 4 block, 2 bytes per pixel
    ASSERT_EQ(0, etc1_decode_image(block.data(), block.size(), out.data(), 3, 3, 2, 6));
    // (255, 138, 2) -> 31, 34, 0; (47, 115, 255) -> 5, 28, 31; (253, 134, 0) -> 31, 33, 0.
    EXPECT_EQ(0x40, out[0]);
    EXPECT_EQ(0xFC, out[1]);
    EXPECT_EQ(0x9F, out[4]);
    EXPECT_EQ(0x2B, out[5]);
    EXPECT_EQ(0x20, out[12]);
    EXPECT_EQ(0xFC, out[13]);
}

TEST(ETC1DecoderTest, RefusesBadArgumentsWithoutWriting)
{
    Bytes data(32, 0);
    Bytes out(6 * 6 * 3, 0xCD);
    const Bytes untouched = out;
    EXPECT_EQ(-1, etc1_decode_image(data.data(), data.size(), out.data(), 6, 6, 4, 18));
    EXPECT_EQ(-1, etc1_decode_image(data.data(), data.size(), out.data(), 6, 6, 1, 18));
    EXPECT_EQ(-1, etc1_decode_image(data.data(), 31, out.data(), 6, 6, 3, 18)); // needs 4 blocks
    // Even a single pixel needs a whole block of 8 bytes.
    EXPECT_EQ(-1, etc1_decode_image(data.data(), 7, out.data(), 1, 1, 3, 3));
    EXPECT_EQ(-1, etc1_decode_image(data.data(), data.size(), out.data(), 6, 6, 3, 17)); // stride short of a row
    EXPECT_EQ(-1, etc1_decode_image(nullptr, 32, out.data(), 6, 6, 3, 18));
    // Rounding this size up to blocks in 32 bits would wrap (0xFFFFFFFF + 3 is 2) and ask for no
    // data, so the size checks have to hold for such values too.
    EXPECT_EQ(-1, etc1_decode_image(data.data(), data.size(), out.data(), 0xFFFFFFFF, 0xFFFFFFFF, 3, 0xFFFFFFFF));
    EXPECT_EQ(untouched, out);
    // An image without width is not an error: it needs no data and writes nothing.
    EXPECT_EQ(0, etc1_decode_image(data.data(), 0, out.data(), 0, 6, 3, 18));
    EXPECT_EQ(untouched, out);
}

TEST(ETC1DecoderTest, PkmHeaderValidity)
{
    struct Case
    {
        const char* magic;
        uint16_t format, encW, encH, w, h;
        bool valid;
    };
    // The encoded size may exceed the real one by 0 to 3, as rounding up to a multiple of 4 does:
    // 13 goes with 16, but 16 with 20 is refused.
    const Case cases[] = {
        {"PKM 10", 0, 12, 8, 10, 8, true},
        {"PKM 10", 0, 14, 8, 10, 8, false}, // 4 or more beyond the width
        {"PKM 10", 0, 8, 8, 10, 8, false}, // encoded narrower than the image
        {"PKM 10", 0, 12, 16, 10, 13, true},
        {"PKM 10", 0, 12, 20, 10, 16, false},
        {"PKM 10", 1, 12, 8, 10, 8, false}, // not ETC1 without mipmaps
        {"PKM 20", 0, 12, 8, 10, 8, false},
        {"PKX 10", 0, 12, 8, 10, 8, false},
    };
    for (const Case& c : cases) {
        const Bytes h = pkmHeader(c.magic, c.format, c.encW, c.encH, c.w, c.h);
        EXPECT_EQ(c.valid, etc1_pkm_is_valid(h.data(), h.size()))
            << c.magic << " " << c.format << " " << c.encW << "x" << c.encH << " " << c.w << "x" << c.h;
    }

    // 258 and 513 are 0x0102 and 0x0201, so reading the bytes in the wrong order would change
    // both. The encoded sizes differ from them, which shows that the getters return the real size.
    const Bytes h = pkmHeader("PKM 10", 0, 260, 516, 258, 513);
    ASSERT_TRUE(etc1_pkm_is_valid(h.data(), h.size()));
    EXPECT_EQ(258u, etc1_pkm_get_width(h.data()));
    EXPECT_EQ(513u, etc1_pkm_get_height(h.data()));

    // A file too short to hold the header is refused, not read past.
    const Bytes shortHeader(h.begin(), h.begin() + 15);
    EXPECT_FALSE(etc1_pkm_is_valid(shortHeader.data(), shortHeader.size()));
    EXPECT_FALSE(etc1_pkm_is_valid(nullptr, 16));
}
