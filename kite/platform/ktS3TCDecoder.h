#pragma once
// Software decoder for S3TC (DXT1, DXT3, DXT5) compressed textures, for
// GPUs that cannot sample them.

#include <cstddef>
#include <cstdint>

namespace kite {

enum class S3TCDecodeFlag : int32_t
{
    DXT1 = 1,
    DXT3 = 3,
    DXT5 = 5,
};

// Decodes a width × height level, its 4 × 4 blocks stored block row by block
// row (8 bytes each for DXT1, 16 for DXT3 and DXT5), into `decoded` as
// width × height RGBA8888 pixels (bytes R, G, B, A; top row first). Blocks
// at the right and bottom edges of a size that is not a multiple of 4 are
// decoded and clipped to the level.
//
// Answers false and writes nothing when the flag is not one of the three
// values, a size is negative, a buffer is null, or `encodedLength` is less
// than the ((width + 3) / 4) × ((height + 3) / 4) blocks the level needs.
// `decoded` must hold width × height × 4 bytes. A level of size 0 answers
// true and writes nothing.
bool s3tc_decode(const unsigned char* encoded, size_t encodedLength, unsigned char* decoded,
                 int width, int height, S3TCDecodeFlag flag);

} // namespace kite
