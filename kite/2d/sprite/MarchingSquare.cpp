#include "kite/2d/sprite/MarchingSquare.h"

#include "kite/2d/NodeContext.h"
#include "kite/base/Log.h"
#include "kite/platform/Image.h"

#include <cmath>
#include <new>
#include <unordered_set>
#include <utility>

namespace kite {

MarchingSquare::MarchingSquare(const std::string& filename, unsigned int threshold)
    : _filename(filename)
    , _threshold(threshold)
{
    _scaleFactor = NodeContext::current()->getContentScaleFactor();
    _image = new (std::nothrow) Image();
    if (!_image)
        return;
    // Only four bytes a pixel can be read as (r, g, b, a): any other decoded
    // form leaves the tracer without pixels.
    if (_image->initWithImageFile(filename) && _image->getRenderFormat() == PixelFormat::RGBA8888 && _image->getData() && _image->getWidth() > 0 && _image->getHeight() > 0 && _image->getDataLen() >= static_cast<ssize_t>(_image->getWidth()) * _image->getHeight() * 4) {
        _data = _image->getData();
        _width = static_cast<unsigned int>(_image->getWidth());
        _height = static_cast<unsigned int>(_image->getHeight());
    }
}

MarchingSquare::~MarchingSquare()
{
    if (_image)
        _image->release();
}

bool MarchingSquare::fail(const char* message)
{
    _error = message;
    _points.clear();
    log("MarchingSquare: %s (%s)", message, _filename.c_str());
    return false;
}

bool MarchingSquare::trace()
{
    _error.clear();
    _points.clear();
    const uint64_t first = findFirstNoneTransparentPixel();
    if (first >= static_cast<uint64_t>(_width) * _height)
        return fail("image is all transparent!");
    _start = Vec2(static_cast<float>(first % _width), static_cast<float>(first / _width));
    return marchSquare(static_cast<int64_t>(first % _width), static_cast<int64_t>(first / _width));
}

uint64_t MarchingSquare::findFirstNoneTransparentPixel() const
{
    const uint64_t count = static_cast<uint64_t>(_width) * _height;
    for (uint64_t i = 0; i < count; ++i) {
        if (_data[i * 4 + 3] > _threshold)
            return i;
    }
    return count;
}

unsigned char MarchingSquare::getAlphaAt(int64_t x, int64_t y) const
{
    if (x < 0 || y < 0 || x >= _width || y >= _height)
        return 0;
    return _data[(static_cast<uint64_t>(y) * _width + static_cast<uint64_t>(x)) * 4 + 3];
}

int MarchingSquare::getSquareValue(int64_t x, int64_t y) const
{
    int code = 0;
    if (getAlphaAt(x - 1, y - 1) > _threshold)
        code |= 1;
    if (getAlphaAt(x, y - 1) > _threshold)
        code |= 2;
    if (getAlphaAt(x - 1, y) > _threshold)
        code |= 4;
    if (getAlphaAt(x, y) > _threshold)
        code |= 8;
    return code;
}

bool MarchingSquare::marchSquare(int64_t startx, int64_t starty)
{
    _points.clear();
    int64_t x = startx;
    int64_t y = starty;
    int px = 0;
    int py = 0;
    uint64_t steps = 0;
    const uint64_t limit = static_cast<uint64_t>(_width) * _height;
    // Lattice corners run to width inclusive, hence the row length width + 1.
    const uint64_t rowLength = static_cast<uint64_t>(_width) + 1;
    std::unordered_set<uint64_t> visited9;
    std::unordered_set<uint64_t> visited6;

    do {
        int dx = 0;
        int dy = 0;
        bool crossing = false;
        const uint64_t key = static_cast<uint64_t>(y) * rowLength + static_cast<uint64_t>(x);
        switch (getSquareValue(x, y)) {
        case 1:
        case 5:
        case 13:
            dy = -1;
            break;
        case 8:
        case 10:
        case 11:
            dy = 1;
            break;
        case 4:
        case 12:
        case 14:
            dx = -1;
            break;
        case 2:
        case 3:
        case 7:
            dx = 1;
            break;
        case 9:
            // Two diagonal pixels: the second visit takes the other way.
            if (visited9.erase(key)) {
                dy = 1;
                crossing = true;
            } else {
                visited9.insert(key);
                dy = -1;
            }
            break;
        case 6:
            if (visited6.erase(key)) {
                dx = -1;
                crossing = true;
            } else {
                visited6.insert(key);
                dx = 1;
            }
            break;
        default:
            return fail("this shoudln't happen");
        }

        x += dx;
        y += dy;
        const Vec2 vertex(static_cast<float>(x) / _scaleFactor, static_cast<float>(_height - y) / _scaleFactor);
        if (dx == px && dy == py && !_points.empty()) {
            // A straight run keeps only its end.
            _points.back() = vertex;
        } else {
            // Nudged so that the two corners meeting at a crossing never coincide.
            if (crossing && !_points.empty())
                _points.back() -= Vec2(0.00001f, 0.00001f);
            _points.push_back(vertex);
        }
        px = dx;
        py = dy;

        if (++steps > limit)
            return fail("oh no, marching square cannot find starting position");
    } while (x != startx || y != starty);
    return true;
}

float MarchingSquare::perpendicularDistance(const Vec2& point, const Vec2& start, const Vec2& end)
{
    if (start.x == end.x)
        return std::fabs(point.x - end.x);
    if (start.y == end.y)
        return std::fabs(point.y - end.y);
    const float slope = (end.y - start.y) / (end.x - start.x);
    const float intercept = start.y - slope * start.x;
    return std::fabs(slope * point.x - point.y + intercept) / std::sqrt(slope * slope + 1.0f);
}

std::vector<Vec2> MarchingSquare::rdp(const std::vector<Vec2>& v) const
{
    if (v.size() < 3)
        return v;
    // The recursive split, run with an explicit stack so that long outlines
    // from large images cannot exhaust the call stack: a point is kept when
    // it is the farthest one (first of equals) of a range and lies farther
    // than epsilon from the range's chord.
    std::vector<char> keep(v.size(), 0);
    keep.front() = 1;
    keep.back() = 1;
    std::vector<std::pair<size_t, size_t>> ranges {{0, v.size() - 1}};
    while (!ranges.empty()) {
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        if (last - first < 2)
            continue;
        float farthest = 0.0f;
        size_t index = first;
        for (size_t i = first + 1; i < last; ++i) {
            const float distance = perpendicularDistance(v[i], v[first], v[last]);
            if (distance > farthest) {
                farthest = distance;
                index = i;
            }
        }
        if (index != first && farthest > _epsilon) {
            keep[index] = 1;
            ranges.emplace_back(first, index);
            ranges.emplace_back(index, last);
        }
    }
    std::vector<Vec2> result;
    for (size_t i = 0; i < v.size(); ++i) {
        if (keep[i])
            result.push_back(v[i]);
    }
    return result;
}

void MarchingSquare::optimize(float level)
{
    if (!(level > 0.0f) || _points.size() < 4)
        return;
    _epsilon = level;
    // The first point (the end of the first run down) and the last (the
    // start corner) are both true corners of the outline and are kept: the
    // outline holds no repeated closing point to drop.
    _points = rdp(_points);
}

} // namespace kite
