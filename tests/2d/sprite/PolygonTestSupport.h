#pragma once
// Pictures for the outline and polygon-sprite tests: PNG files drawn from rows
// of text ('#' opaque white, anything else fully transparent), written to a
// folder of the test's own and removed with it.

#include "kite/math/Vec2.h"
#include "kite/platform/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kite {

class PictureFolder
{
public:
    PictureFolder()
    {
        std::string pattern = testing::TempDir() + "kite-polygon-XXXXXX";
        if (mkdtemp(pattern.data()))
            _folder = pattern + "/";
        EXPECT_FALSE(_folder.empty());
    }

    ~PictureFolder()
    {
        for (const std::string& file : _files)
            std::remove(file.c_str());
        if (!_folder.empty())
            rmdir(_folder.c_str());
    }

    // A PNG of the rows (top row first); its full path.
    std::string picture(const std::string& name, const std::vector<std::string>& rows)
    {
        const int h = static_cast<int>(rows.size());
        const int w = h ? static_cast<int>(rows[0].size()) : 0;
        std::vector<uint8_t> pixels;
        for (const std::string& row : rows) {
            for (char c : row) {
                const uint8_t v = c == '#' ? 255 : 0;
                pixels.insert(pixels.end(), {v, v, v, v});
            }
        }
        return save(name, pixels, w, h);
    }

    // A w x h PNG, opaque where `solid(x, y)` (y from the top) says so.
    template <class Solid>
    std::string picture(const std::string& name, int w, int h, Solid solid)
    {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t v = solid(x, y) ? 255 : 0;
                pixels.insert(pixels.end(), {v, v, v, v});
            }
        }
        return save(name, pixels, w, h);
    }

    std::string save(const std::string& name, const std::vector<uint8_t>& pixels, int w, int h)
    {
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8));
        EXPECT_TRUE(image->saveToFile(_folder + name, false));
        image->release();
        _files.push_back(_folder + name);
        return _folder + name;
    }

    const std::string& folder() const { return _folder; }

private:
    std::string _folder;
    std::vector<std::string> _files;
};

// Twice the signed area of a closed outline (shoelace), positive
// counter-clockwise.
inline double doubledArea(const std::vector<Vec2>& points)
{
    double sum = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % points.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return sum;
}

} // namespace kite
