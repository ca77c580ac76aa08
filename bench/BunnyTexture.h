#pragma once
// The bunnymark's sprite image, shared by the Lua bunnymark and the frame
// benchmark: a bunny-like shape (two ears over a round body) on a clear
// ground, in one colour, premultiplied.

#include "kite/renderer/Texture2D.h"

#include <vector>

namespace kite {
namespace bench {

const int kBunnyWidth = 26;
const int kBunnyHeight = 37;

// A new 26 x 37 texture of the bunny in the given colour; the caller keeps it.
inline Texture2D* makeBunnyTexture(unsigned char red, unsigned char green, unsigned char blue)
{
    std::vector<unsigned char> pixels(kBunnyWidth * kBunnyHeight * 4, 0);
    for (int y = 0; y < kBunnyHeight; ++y) {
        for (int x = 0; x < kBunnyWidth; ++x) {
            const float bx = x - 12.5f, by = y - 24.0f;
            const bool body = bx * bx + by * by <= 12.0f * 12.0f;
            const bool ear = y < 16 && ((x >= 5 && x <= 9) || (x >= 16 && x <= 20));
            if (!body && !ear)
                continue;
            unsigned char* p = &pixels[(y * kBunnyWidth + x) * 4];
            p[0] = red;
            p[1] = green;
            p[2] = blue;
            p[3] = 255;
        }
    }
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888,
                          kBunnyWidth, kBunnyHeight, Size(kBunnyWidth, kBunnyHeight));
    return texture;
}

} // namespace bench
} // namespace kite
