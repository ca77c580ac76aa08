#include "kite/platform/ktATITCDecoder.h"

#include "kite/platform/ktTextureBlocks.h"

namespace kite {

using namespace texblocks;

namespace {

// e0 − e1 / 4 for one channel sitting at `shift` in a packed word, floored
// at 0 rather than wrapping into the neighbouring channel.
uint32_t minusQuarter(uint32_t e0, uint32_t e1, int shift)
{
    const int32_t a = int32_t((e0 >> shift) & 0xFF);
    const int32_t b = int32_t((e1 >> shift) & 0xFF);
    const int32_t v = a - (b + 3) / 4;
    return uint32_t(v > 0 ? v : 0) << shift;
}

// Decodes the ATC colour block at `block` (with the alpha block already read
// when the variant has one) into the visible cols × rows part of a block
// whose first output pixel is `first`.
void atitc_decode_block(const unsigned char* block, unsigned char* first, size_t rowBytes,
                        int cols, int rows, bool hasAlphaBlock, uint64_t alphaBlock,
                        ATITCDecodeFlag flag)
{
    const uint32_t c0 = readLE16(block);
    const uint32_t c1 = readLE16(block + 2);
    const uint32_t indices = readLE32(block + 4);

    // Endpoint 0: mode flag in bit 15, red in bits 10-14, green taken from
    // bits 4-9 as a 6-bit value, blue in bits 0-4. Endpoint 1 is 5:6:5.
    const uint32_t rb0 = (((c0 >> 10) & 0x1F) << 3) | ((c0 & 0x1F) << 19);
    const uint32_t g0 = greenByte((c0 >> 4) & 0x3F);
    uint32_t rb1, g1;
    expand565(c1, rb1, g1);

    uint32_t rb[4], g[4];
    if (c0 & 0x8000) {
        // Black, e0 − e1/4, e0, e1.
        rb[0] = 0;
        g[0] = 0;
        rb[1] = minusQuarter(rb0, rb1, 0) | minusQuarter(rb0, rb1, 16);
        g[1] = minusQuarter(g0, g1, 8);
        rb[2] = rb0;
        g[2] = g0;
    } else {
        // e0, two interpolants, e1.
        rb[0] = rb0;
        g[0] = g0;
        rb[1] = twoThirdsRB(rb0, rb1);
        g[1] = twoThirdsG(g0, g1);
        rb[2] = twoThirdsRB(rb1, rb0);
        g[2] = twoThirdsG(g1, g0);
    }
    rb[3] = rb1;
    g[3] = g1;

    uint32_t alphas[16];
    if (flag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA)
        explicitAlphas(alphaBlock, alphas);
    else if (flag == ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA)
        interpolatedAlphas(alphaBlock, alphas);

    for (int y = 0; y < rows; ++y) {
        unsigned char* out = first + size_t(y) * rowBytes;
        for (int x = 0; x < cols; ++x) {
            const int i = y * 4 + x;
            const uint32_t index = (indices >> (2 * i)) & 3;
            const uint32_t alpha = hasAlphaBlock ? alphas[i] : 0xFF;
            storePixel(out + x * 4, (alpha << 24) | rb[index] | g[index]);
        }
    }
}

} // namespace

bool atitc_decode(const unsigned char* encoded, size_t encodedLength, unsigned char* decoded,
                  int width, int height, ATITCDecodeFlag flag)
{
    if (flag != ATITCDecodeFlag::ATC_RGB && flag != ATITCDecodeFlag::ATC_EXPLICIT_ALPHA && flag != ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA)
        return false;
    const bool hasAlphaBlock = flag != ATITCDecodeFlag::ATC_RGB;
    return walkColorBlocks(encoded, encodedLength, decoded, width, height, hasAlphaBlock,
                           [&](const unsigned char* block, unsigned char* first, size_t rowBytes, int cols, int rows,
                               uint64_t alphaBlock) {
                               atitc_decode_block(block, first, rowBytes, cols, rows, hasAlphaBlock, alphaBlock, flag);
                           });
}

} // namespace kite
