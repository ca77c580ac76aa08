#pragma once
// What the loading bar, slider and text field tests share: the colours of
// the fixtures (tools/gen_ui_fixtures.py) read back as letters, the fixture
// folder and sizes to compare.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "kite/math/Geometry.h"

namespace kite {
namespace test {

inline std::string uiBarData(const char* name)
{
    return std::string(KITE_TEST_DATA_DIR) + "/ui/" + name;
}

// Sizes compared and printed as (width, height).
inline std::pair<float, float> uiBarExtent(const Size& size)
{
    return {size.width, size.height};
}

// One letter a fixture colour: K black (nothing drawn), R red, G green,
// B blue, Y yellow, M magenta; '?' for anything else.
inline char uiBarLetter(const std::array<uint8_t, 4>& p)
{
    static const struct
    {
        char letter;
        int r, g, b;
    } colours[] = {{'K', 0, 0, 0}, {'R', 255, 0, 0}, {'G', 0, 255, 0}, {'B', 0, 0, 255}, {'Y', 255, 255, 0}, {'M', 255, 0, 255}};
    for (const auto& c : colours) {
        if (std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2)
            return c.letter;
    }
    return '?';
}

} // namespace test
} // namespace kite
