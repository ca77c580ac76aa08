#pragma once
// Helpers shared by the image readers (Image.cpp, ImageContainers.cpp).

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kite/platform/Image.h"
#include "kite/platform/ktTextureBlocks.h"

namespace kite {

// The data and mipmap table a container reader builds before it hands them
// to the image; whatever is still held when it goes out of scope (a refused
// file) is freed.
struct ImageLevels
{
    // One malloc'ed buffer the levels point into; null once adopted.
    unsigned char* data = nullptr;
    int64_t dataLen = 0;
    // Levels decoded in software, each in a buffer of its own.
    std::unique_ptr<unsigned char[]> decoded[Image::MIPMAP_MAX];
    _MipmapInfo mipmaps[Image::MIPMAP_MAX];
    int count = 0;

    ImageLevels() = default;
    ImageLevels(const ImageLevels&) = delete;
    ImageLevels& operator=(const ImageLevels&) = delete;
    ~ImageLevels() { free(data); }
};

namespace imageutil {

// Logs "Image: " and the message, and answers false, so a reader can
// `return fail("...")` where it refuses its data.
bool fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The process-wide flag of Image::setPVRImagesHavePremultipliedAlpha.
bool pvrImagesHavePremultipliedAlpha();

// a × b into *out; false when the product does not fit in 64 bits.
inline bool mul(uint64_t a, uint64_t b, uint64_t* out)
{
    return !__builtin_mul_overflow(a, b, out);
}

using texblocks::readLE32;
using texblocks::readLE64;

} // namespace imageutil
} // namespace kite
