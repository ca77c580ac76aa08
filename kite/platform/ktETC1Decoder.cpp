/*
 * Decodes ETC1 blocks into 24-bit or 16-bit pixels and reads PKM headers. The image decoder checks
 * its arguments before it writes, then expands each 8-byte block into a 48-byte scratch buffer and
 * copies out the part inside the image. A block is two halves, each with its own base colour and
 * modifier row. The header helpers work apart from the decoder, which takes blocks only, so a
 * caller passes the data that follows the header. No state is kept between calls.
 */
#include "kite/platform/ktETC1Decoder.h"

#include <cstdint>
#include <cstring>

namespace kite {

namespace {

// A half's 3-bit table number picks the row, a pixel's 2-bit index the column: the index's high
// bit makes the delta negative, its low bit picks the larger size.
const int kModifierTable[8][4] = {
    {2, 8, -2, -8},
    {5, 17, -5, -17},
    {9, 29, -9, -29},
    {13, 42, -13, -42},
    {18, 60, -18, -60},
    {24, 80, -24, -80},
    {33, 106, -33, -106},
    {47, 183, -47, -183},
};

// Signed 3-bit delta of the differential mode.
const int kLookup[8] = {0, 1, 2, 3, -4, -3, -2, -1};

inline unsigned char clamp255(int v)
{
    // A base plus its delta can leave the byte range: 255 + 183 = 438 becomes 255 here, where a
    // bare cast would wrap to 182.
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Copies the top three bits into the low ones, so that 0 stays 0 and 31 reaches 255; 16 gives 128
// + 4 = 132.
inline int expand5(int c) { return (c << 3) | (c >> 2); }

inline unsigned int etc1ReadBE16(const unsigned char* p) { return (unsigned(p[0]) << 8) | p[1]; }

// Fills one half of a decoded block: the left or right 2 × 4 pixels, or the
// top or bottom 4 × 2 when flipped. Pixel (x, y) takes its index bits at
// position x * 4 + y of the two 16-bit index planes.
void decode_subblock(unsigned char* out, int r, int g, int b, const int* modifiers,
                     uint32_t indexBits, bool second, bool flipped)
{
    const int baseX = (second && !flipped) ? 2 : 0;
    const int baseY = (second && flipped) ? 2 : 0;
    const int spanX = flipped ? 4 : 2;
    const int spanY = flipped ? 2 : 4;
    for (int y = baseY; y < baseY + spanY; ++y) {
        for (int x = baseX; x < baseX + spanX; ++x) {
            const int k = x * 4 + y;
            // The upper plane holds the index's high bit, the lower its low bit: pixel (1, 2) has
            // k = 6 and reads bits 22 and 6.
            const int index = (((indexBits >> (k + 16)) & 1) << 1) | ((indexBits >> k) & 1);
            const int delta = modifiers[index];
            unsigned char* p = out + (y * 4 + x) * 3;
            p[0] = clamp255(r + delta);
            p[1] = clamp255(g + delta);
            p[2] = clamp255(b + delta);
        }
    }
}

} // namespace

void etc1_decode_block(const unsigned char* in, unsigned char* out)
{
    int r1, g1, b1, r2, g2, b2;
    if (in[3] & 2) {
        // Differential: 5-bit bases, the second colour a signed 3-bit delta away.
        const int rb = in[0] >> 3, gb = in[1] >> 3, bb = in[2] >> 3;
        r1 = expand5(rb);
        g1 = expand5(gb);
        b1 = expand5(bb);
        // The mask keeps the sum at 5 bits by wrapping, not clamping: 30 + 3 = 33 becomes 1, and 1
        // - 4 becomes 29.
        r2 = expand5((rb + kLookup[in[0] & 7]) & 0x1F);
        g2 = expand5((gb + kLookup[in[1] & 7]) & 0x1F);
        b2 = expand5((bb + kLookup[in[2] & 7]) & 0x1F);
    } else {
        // Individual: two 4-bit values per channel.
        r1 = (in[0] >> 4) * 17;
        // Times 17 repeats the four bits in both halves of the byte: 0xA becomes 0xAA.
        r2 = (in[0] & 0xF) * 17;
        g1 = (in[1] >> 4) * 17;
        g2 = (in[1] & 0xF) * 17;
        b1 = (in[2] >> 4) * 17;
        b2 = (in[2] & 0xF) * 17;
    }
    const bool flipped = (in[3] & 1) != 0;
    const int* table1 = kModifierTable[(in[3] >> 5) & 7];
    const int* table2 = kModifierTable[(in[3] >> 2) & 7];
    // Big-endian order puts bytes 4 and 5 in the upper index plane and 6 and 7 in the lower, as
    // decode_subblock expects.
    const uint32_t indexBits = (uint32_t(in[4]) << 24) | (uint32_t(in[5]) << 16) | (uint32_t(in[6]) << 8) | uint32_t(in[7]);
    decode_subblock(out, r1, g1, b1, table1, indexBits, false, flipped);
    decode_subblock(out, r2, g2, b2, table2, indexBits, true, flipped);
}

int etc1_decode_image(const unsigned char* in, size_t inLength, unsigned char* out,
                      unsigned int width, unsigned int height,
                      unsigned int pixelSize, unsigned int stride)
{
    if (pixelSize != 2 && pixelSize != 3)
        return -1;
    // Tested before the pointers, so an empty image succeeds even with null buffers.
    if (width == 0 || height == 0)
        return 0;
    // Widened first because width + 3 could wrap in 32 bits; the byte count below is then at most
    // 2^63 and fits.
    const uint64_t blocksX = (uint64_t(width) + 3) / 4;
    const uint64_t blocksY = (uint64_t(height) + 3) / 4;
    if (in == nullptr || out == nullptr || uint64_t(stride) < uint64_t(width) * pixelSize || blocksX * blocksY * 8 > inLength)
        return -1;

    unsigned char block[48];
    for (uint64_t by = 0; by < blocksY; ++by) {
        // With height 10 the third block row starts at 8 and has 2 visible rows.
        const unsigned int rows = static_cast<unsigned int>(height - by * 4 < 4 ? height - by * 4 : 4);
        for (uint64_t bx = 0; bx < blocksX; ++bx) {
            const unsigned int cols = static_cast<unsigned int>(width - bx * 4 < 4 ? width - bx * 4 : 4);
            etc1_decode_block(in, block);
            in += 8;
            for (unsigned int y = 0; y < rows; ++y) {
                const unsigned char* src = block + y * 12;
                // Computed from the start for each row, so padding in a stride longer than the row
                // stays untouched.
                unsigned char* dst = out + size_t(by * 4 + y) * stride + size_t(bx * 4) * pixelSize;
                if (pixelSize == 3) {
                    memcpy(dst, src, cols * 3);
                    continue;
                }
                for (unsigned int x = 0; x < cols; ++x, src += 3) {
                    // Drops the low bits of each channel: (255, 128, 0) packs to 0xFC00 and is
                    // stored as 00 FC.
                    const unsigned int pixel = ((src[0] >> 3) << 11) | ((src[1] >> 2) << 5) | (src[2] >> 3);
                    *dst++ = static_cast<unsigned char>(pixel);
                    *dst++ = static_cast<unsigned char>(pixel >> 8);
                }
            }
        }
    }
    return 0;
}

bool etc1_pkm_is_valid(const unsigned char* header, size_t length)
{
    if (header == nullptr || length < ETC_PKM_HEADER_SIZE || memcmp(header, "PKM 10", 6) != 0)
        return false;
    const unsigned int format = etc1ReadBE16(header + 6);
    const unsigned int encodedWidth = etc1ReadBE16(header + 8);
    const unsigned int encodedHeight = etc1ReadBE16(header + 10);
    const unsigned int width = etc1ReadBE16(header + 12);
    const unsigned int height = etc1ReadBE16(header + 14);
    // Each >= test comes before its subtraction, which is unsigned and would otherwise wrap. Width
    // 10 passes with an encoded width of 10 to 13.
    return format == 0 && encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height && encodedHeight - height < 4;
}

unsigned int etc1_pkm_get_width(const unsigned char* header)
{
    return etc1ReadBE16(header + 12);
}

unsigned int etc1_pkm_get_height(const unsigned char* header)
{
    return etc1ReadBE16(header + 14);
}

} // namespace kite
