#pragma once
// What the text widget tests share: the font files they draw with and the
// box of the pixels of the last frame that match a colour test, so a test can
// say where text was drawn without knowing the letters' shapes.

#include "kite/base/Types.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace kite {
namespace test {

// DejaVu Sans, the font the system-font path falls back to on Linux.
const std::string kTextTTFFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A, V and B as filled red, green and blue rectangles (tests/data/2d/fonts).
const std::string kTextBMFontFile = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/basic.fnt";
// 40 x 64 cells, ten across, each cell one colour under a white top row.
const std::string kTextCharMapFile = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/digits.png";
constexpr int kTextCharMapCellWidth = 40;
constexpr int kTextCharMapCellHeight = 64;

// The colour make_charmaps.py paints cell n with.
inline Color3B charMapCellColour(int cell)
{
    return Color3B(static_cast<uint8_t>(cell * 12 % 256), static_cast<uint8_t>(255 - cell * 12 % 256),
                   static_cast<uint8_t>(cell * 37 % 256));
}

// Sizes compared by width and height, both shown on failure.
inline testing::AssertionResult sameSize(const Size& actual, const Size& expected)
{
    if (actual.equals(expected))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.width << " x " << actual.height << ", expected " << expected.width
                                       << " x " << expected.height;
}

typedef std::function<bool(const uint8_t* rgba)> PixelTest;

// Any channel clearly above the black background.
inline bool isLitPixel(const uint8_t* p)
{
    return std::max({p[0], p[1], p[2]}) > 96;
}

inline PixelTest pixelNear(const Color3B& colour, int tolerance = 10)
{
    return [colour, tolerance](const uint8_t* p) {
        return std::abs(p[0] - colour.r) <= tolerance && std::abs(p[1] - colour.g) <= tolerance && std::abs(p[2] - colour.b) <= tolerance;
    };
}

// The pixels of the whole view that pass the test: their count and the
// world rectangle around them (pixel edges, so a single pixel at (x, y) is
// x..x+1); an empty rectangle when none passes.
struct PixelBox
{
    int count = 0;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;

    float midX() const { return (minX + maxX) * 0.5f; }
    float midY() const { return (minY + maxY) * 0.5f; }
    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
};

inline PixelBox findPixels(const PixelTest& test)
{
    const int w = GLTestContext::kWidth;
    const int h = GLTestContext::kHeight;
    const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, w, h);
    PixelBox box;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!test(&pixels[(static_cast<size_t>(y) * w + x) * 4]))
                continue;
            if (box.count == 0) {
                box.minX = box.maxX = static_cast<float>(x);
                box.minY = box.maxY = static_cast<float>(y);
            }
            box.minX = std::min(box.minX, static_cast<float>(x));
            box.minY = std::min(box.minY, static_cast<float>(y));
            box.maxX = std::max(box.maxX, static_cast<float>(x + 1));
            box.maxY = std::max(box.maxY, static_cast<float>(y + 1));
            ++box.count;
        }
    }
    return box;
}

} // namespace test
} // namespace kite
