#pragma once
// Software decoder for ATITC (AMD ATC: RGB, explicit alpha, interpolated
// alpha) compressed textures, for GPUs that cannot sample them.

#include <cstddef>
#include <cstdint>

namespace kite {

enum class ATITCDecodeFlag : int32_t
{
    ATC_RGB = 1,
    ATC_EXPLICIT_ALPHA = 3,
    ATC_INTERPOLATED_ALPHA = 5,
};

// Decodes a width × height level, its 4 × 4 blocks stored block row by block
// row (8 bytes each for ATC RGB, 16 for the alpha variants), into `decoded`
// as width × height RGBA8888 pixels (bytes R, G, B, A; top row first). Blocks
// at the right and bottom edges of a size that is not a multiple of 4 are
// decoded and clipped to the level.
//
// Answers false and writes nothing when the flag is not one of the three
// values, a size is negative, a buffer is null, or `encodedLength` is less
// than the ((width + 3) / 4) × ((height + 3) / 4) blocks the level needs.
// `decoded` must hold width × height × 4 bytes. A level of size 0 answers
// true and writes nothing.
bool atitc_decode(const unsigned char* encoded, size_t encodedLength, unsigned char* decoded,
                  int width, int height, ATITCDecodeFlag flag);

} // namespace kite
