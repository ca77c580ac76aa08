#pragma once
// ETC1 (OES compressed ETC1 RGB8) decoder and PKM header helpers.

#include <cstddef>

namespace kite {

// Size of a PKM file header; the ETC1 blocks follow it.
constexpr size_t ETC_PKM_HEADER_SIZE = 16;

// Decodes one 8-byte ETC1 block into 16 RGB pixels of 3 bytes, row-major
// (48 bytes).
void etc1_decode_block(const unsigned char* in, unsigned char* out);

// Decodes a width × height image of ceil(width/4) × ceil(height/4) blocks
// (block rows top first) into `out`, `stride` bytes per row; edge blocks are
// clipped to the image. Pixel size 3 writes R, G, B bytes; pixel size 2
// writes a little-endian 16-bit 5:6:5 value (red in the top bits).
// Answers 0 on success and −1, writing nothing, when the pixel size is not
// 2 or 3, a buffer is null, the stride is shorter than a row, or `inLength`
// is less than the blocks the image needs. `out` must hold
// (height − 1) × stride + width × pixelSize bytes.
int etc1_decode_image(const unsigned char* in, size_t inLength, unsigned char* out,
                      unsigned int width, unsigned int height,
                      unsigned int pixelSize, unsigned int stride);

// True when `header` (of `length` bytes) is a PKM header: magic "PKM 10",
// format 0 (ETC1 RGB, no mipmaps), and encoded width and height each at
// least the image's and less than 4 beyond it.
bool etc1_pkm_is_valid(const unsigned char* header, size_t length);

// The image width and height of a header that `etc1_pkm_is_valid` accepted.
unsigned int etc1_pkm_get_width(const unsigned char* header);
unsigned int etc1_pkm_get_height(const unsigned char* header);

} // namespace kite
