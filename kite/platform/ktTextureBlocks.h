#pragma once
// Helpers shared by the S3TC and ATITC block decoders: little-endian reads,
// the 5:6:5 endpoint expansion, the two alpha-block kinds, the block walk
// and the packed RGBA8888 pixel store. Internal to those decoders.

#include <cstddef>
#include <cstdint>

namespace kite {
namespace texblocks {

inline uint32_t readLE16(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

inline uint32_t readLE32(const unsigned char* p)
{
    return readLE16(p) | (readLE16(p + 2) << 16);
}

inline uint64_t readLE64(const unsigned char* p)
{
    return uint64_t(readLE32(p)) | (uint64_t(readLE32(p + 4)) << 32);
}

// A 6-bit green widened to 8 bits (top two bits copied into the low two),
// placed in the green byte of a packed pixel.
inline uint32_t greenByte(uint32_t g6)
{
    return ((g6 << 2) | (g6 >> 4)) << 8;
}

// A 5:6:5 colour (red in the top bits) as the two packed words the
// interpolation works on: rb = blue << 16 | red, g = green << 8. Red and
// blue take their 5 bits shifted left by 3.
inline void expand565(uint32_t c, uint32_t& rb, uint32_t& g)
{
    rb = (((c >> 11) & 0x1F) << 3) | ((c & 0x1F) << 19);
    g = greenByte((c >> 5) & 0x3F);
}

// (2·a + b) / 3 per channel, approximated as × 21 >> 6; the packed channels
// cannot carry into each other (3 × 255 × 21 < 2^16).
inline uint32_t twoThirdsRB(uint32_t a, uint32_t b) { return (((2 * a + b) * 21) >> 6) & 0xFF00FF; }
inline uint32_t twoThirdsG(uint32_t a, uint32_t b) { return (((2 * a + b) * 21) >> 6) & 0xFF00; }

// Explicit alpha block: sixteen 4-bit alphas, pixel 0 in the lowest bits.
inline void explicitAlphas(uint64_t block, uint32_t alphas[16])
{
    for (int i = 0; i < 16; ++i)
        alphas[i] = uint32_t((block >> (4 * i)) & 0xF) * 17;
}

// Interpolated alpha block: two alpha bytes, then sixteen 3-bit codes into
// the eight-entry table they span.
inline void interpolatedAlphas(uint64_t block, uint32_t alphas[16])
{
    const uint32_t a0 = uint32_t(block & 0xFF);
    const uint32_t a1 = uint32_t((block >> 8) & 0xFF);
    uint32_t table[8] = {a0, a1};
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i)
            table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i <= 4; ++i)
            table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    const uint64_t codes = block >> 16;
    for (int i = 0; i < 16; ++i)
        alphas[i] = table[(codes >> (3 * i)) & 7];
}

// Stores alpha << 24 | blue << 16 | green << 8 | red as the bytes R, G, B, A.
inline void storePixel(unsigned char* out, uint32_t pixel)
{
    out[0] = static_cast<unsigned char>(pixel);
    out[1] = static_cast<unsigned char>(pixel >> 8);
    out[2] = static_cast<unsigned char>(pixel >> 16);
    out[3] = static_cast<unsigned char>(pixel >> 24);
}

// Walks the 4 × 4 blocks of a width × height level stored block row by
// block row, edge blocks included, and hands each block to decodeBlock
// together with its first output pixel and its visible width and height.
// Refuses (writing nothing) negative sizes, null buffers and input shorter
// than the level's blocks.
template <typename DecodeBlock>
bool walkBlocks(const unsigned char* encoded, size_t encodedLength, unsigned char* decoded,
                int width, int height, size_t blockBytes, DecodeBlock decodeBlock)
{
    if (width < 0 || height < 0)
        return false;
    if (width == 0 || height == 0)
        return true;
    const uint64_t blocksX = (uint64_t(width) + 3) / 4;
    const uint64_t blocksY = (uint64_t(height) + 3) / 4;
    if (encoded == nullptr || decoded == nullptr || blocksX * blocksY * blockBytes > encodedLength)
        return false;

    const size_t rowBytes = size_t(width) * 4;
    for (uint64_t by = 0; by < blocksY; ++by) {
        const int rows = static_cast<int>(height - by * 4 < 4 ? height - by * 4 : 4);
        for (uint64_t bx = 0; bx < blocksX; ++bx) {
            const int cols = static_cast<int>(width - bx * 4 < 4 ? width - bx * 4 : 4);
            unsigned char* first = decoded + size_t(by * 4) * rowBytes + size_t(bx * 4) * 4;
            decodeBlock(encoded, first, rowBytes, cols, rows);
            encoded += blockBytes;
        }
    }
    return true;
}

// The walk for the DXT/ATC layout: a 16-byte block holds an 8-byte alpha
// block before its colour block, an 8-byte block the colour block alone.
// decodeBlock(colourBlock, first, rowBytes, cols, rows, alphaBlock).
template <typename DecodeBlock>
bool walkColorBlocks(const unsigned char* encoded, size_t encodedLength, unsigned char* decoded,
                     int width, int height, bool hasAlphaBlock, DecodeBlock decodeBlock)
{
    return walkBlocks(encoded, encodedLength, decoded, width, height, hasAlphaBlock ? 16 : 8,
                      [&](const unsigned char* block, unsigned char* first, size_t rowBytes, int cols, int rows) {
                          uint64_t alphaBlock = 0;
                          if (hasAlphaBlock) {
                              alphaBlock = readLE64(block);
                              block += 8;
                          }
                          decodeBlock(block, first, rowBytes, cols, rows, alphaBlock);
                      });
}

} // namespace texblocks
} // namespace kite
