#pragma once
// Software decoder for PVRTC version 1 (2 and 4 bits per pixel) compressed
// textures, for GPUs that cannot sample them.

#include <cstddef>

namespace kite {

// Decodes a whole width × height PVRTC image into width × height pixels of
// 4 bytes (R, G, B, A; top row first). The image is made of 8-byte words
// over a grid of max(2, width/4) × max(2, height/4) blocks (max(2, width/8)
// wide in 2-bit mode), stored in twiddled order.
//
// Answers the number of compressed bytes read, or 0, writing nothing, when
// a size is below 1 or not a power of two, a buffer is null, or
// `compressedLength` is less than the grid's words. `out` must hold
// width × height × 4 bytes.
int PVRTDecompressPVRTC(const void* compressed, size_t compressedLength, int width, int height,
                        void* out, bool twoBitMode);

} // namespace kite
