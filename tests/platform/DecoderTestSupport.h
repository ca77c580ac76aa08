#pragma once
// Helpers of the block-decoder tests: block builders and a decode into an
// RGBA buffer of exactly the level's size.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kite {
namespace decodertest {

using Pixel = std::array<int, 4>;
using Bytes = std::vector<unsigned char>;

inline void putLE(Bytes& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A colour block: two 16-bit endpoints and sixteen 2-bit indices.
inline void colourBlock(Bytes& out, uint16_t c0, uint16_t c1, uint32_t indices)
{
    putLE(out, c0, 2);
    putLE(out, c1, 2);
    putLE(out, indices, 4);
}

// Every pixel's index equal to its column: pixel i gets index i % 4.
constexpr uint32_t kIndexByColumn = 0xE4E4E4E4;

// Every pixel of the block using the same 2-bit index.
inline uint32_t allIndices(uint32_t index) { return index * 0x55555555u; }

inline Pixel pixelAt(const Bytes& image, int width, int x, int y)
{
    const unsigned char* p = &image[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Decodes with `decoder`, expecting success; the buffer is exactly the
// level's size, so AddressSanitizer sees any write past it.
template <typename Flag>
Bytes decodeWith(bool (*decoder)(const unsigned char*, size_t, unsigned char*, int, int, Flag), const Bytes& blocks,
                 int width, int height, Flag flag)
{
    Bytes image(size_t(width) * height * 4, 0);
    EXPECT_TRUE(decoder(blocks.data(), blocks.size(), image.data(), width, height, flag));
    return image;
}

} // namespace decodertest
} // namespace kite
