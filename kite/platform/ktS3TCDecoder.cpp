/*
 * Decodes DXT1, DXT3 and DXT5 textures into 32-bit pixels. The entry point checks the format and
 * gives walkColorBlocks a callback that decodes one block: it builds a four-entry palette from two
 * 5:6:5 endpoints, then looks up each visible pixel by its 2-bit index. Alpha comes from the
 * palette for DXT1 and from the separate alpha block otherwise.
 */
#include "kite/platform/ktS3TCDecoder.h"

#include "kite/platform/ktTextureBlocks.h"

namespace kite {

using namespace texblocks;

namespace {

// Decodes the colour block at `block` (with the alpha block already read
// when the variant has one) into the visible cols × rows part of a block
// whose first output pixel is `first`.
void s3tc_decode_block(const unsigned char* block, unsigned char* first, size_t rowBytes,
                       int cols, int rows, bool hasAlphaBlock, uint64_t alphaBlock,
                       S3TCDecodeFlag flag)
{
    const uint32_t c0 = readLE16(block);
    const uint32_t c1 = readLE16(block + 2);
    const uint32_t indices = readLE32(block + 4);

    uint32_t rb[4], g[4];
    expand565(c0, rb[0], g[0]);
    expand565(c1, rb[1], g[1]);

    uint32_t colorAlpha[4] = {0xFFu << 24, 0xFFu << 24, 0xFFu << 24, 0xFFu << 24};
    // Endpoint order is a mode switch in DXT1 alone, with equal endpoints counting as
    // three-colour; blocks with an alpha block take the four-colour branch in either order.
    if (!hasAlphaBlock && c0 <= c1) {
        // DXT1 three-colour mode: the midpoint, and transparent black.
        rb[2] = ((rb[0] + rb[1]) >> 1) & 0xFF00FF;
        // Halving moves the sum's lowest bit out of its channel, from bit 8 to bit 7 for green;
        // the mask clears it.
        g[2] = ((g[0] + g[1]) >> 1) & 0xFF00;
        rb[3] = 0;
        g[3] = 0;
        colorAlpha[3] = 0;
    } else {
        rb[2] = twoThirdsRB(rb[0], rb[1]);
        g[2] = twoThirdsG(g[0], g[1]);
        rb[3] = twoThirdsRB(rb[1], rb[0]);
        g[3] = twoThirdsG(g[1], g[0]);
    }

    // Stays unfilled for DXT1, where hasAlphaBlock keeps the loop from reading it.
    uint32_t alphas[16];
    if (flag == S3TCDecodeFlag::DXT3)
        explicitAlphas(alphaBlock, alphas);
    else if (flag == S3TCDecodeFlag::DXT5)
        interpolatedAlphas(alphaBlock, alphas);

    for (int y = 0; y < rows; ++y) {
        unsigned char* out = first + size_t(y) * rowBytes;
        for (int x = 0; x < cols; ++x) {
            const int i = y * 4 + x;
            // Pixel (2, 1) is number 6 and reads bits 12 and 13.
            const uint32_t index = (indices >> (2 * i)) & 3;
            const uint32_t alpha = hasAlphaBlock ? alphas[i] << 24 : colorAlpha[index];
            storePixel(out + x * 4, alpha | rb[index] | g[index]);
        }
    }
}

} // namespace

bool s3tc_decode(const unsigned char* encoded, size_t encodedLength, unsigned char* decoded,
                 int width, int height, S3TCDecodeFlag flag)
{
    if (flag != S3TCDecodeFlag::DXT1 && flag != S3TCDecodeFlag::DXT3 && flag != S3TCDecodeFlag::DXT5)
        return false;
    const bool hasAlphaBlock = flag != S3TCDecodeFlag::DXT1;
    return walkColorBlocks(encoded, encodedLength, decoded, width, height, hasAlphaBlock,
                           [&](const unsigned char* block, unsigned char* first, size_t rowBytes, int cols, int rows,
                               uint64_t alphaBlock) {
                               s3tc_decode_block(block, first, rowBytes, cols, rows, hasAlphaBlock, alphaBlock, flag);
                           });
}

} // namespace kite
