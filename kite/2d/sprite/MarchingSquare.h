#pragma once
// kite::MarchingSquare: the outline of the opaque area of an image. It
// decodes the image, starts at the first pixel (row-major, from the top)
// whose alpha is above a threshold, walks the boundary of that region with
// marching squares and can simplify the point list (Ramer-Douglas-Peucker).
// Points are in points, y up from the image's bottom edge. A plain object,
// main thread only (it reads the content scale factor and loads images).

#include "kite/math/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kite {

class Image;

class MarchingSquare
{
public:
    // Decodes the file; an image that cannot be decoded, or that is not
    // RGBA8888, leaves the tracer with no pixels (trace then fails).
    MarchingSquare(const std::string& filename, unsigned int threshold = 0);
    ~MarchingSquare();

    // Traces the outline of the first solid region. False, with the reason in
    // getError(), when the image has no solid pixel ("image is all
    // transparent!"), the walk meets an impossible square ("this shoudln't
    // happen") or takes more than width × height steps ("oh no, marching
    // square cannot find starting position"); the points are then empty.
    bool trace();
    // Simplifies the traced points with tolerance `level` (Ramer-Douglas-
    // Peucker, the first and last point kept); nothing for level <= 0 (or not
    // a number) or under 4 points.
    void optimize(float level);

    const std::vector<Vec2>& getPoints() const { return _points; }
    const std::string& getError() const { return _error; }
    const std::string& getFilename() const { return _filename; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    float getEpsilon() const { return _epsilon; }

    // Index of the first pixel whose alpha is above the threshold, in
    // row-major order; width × height when there is none.
    uint64_t findFirstNoneTransparentPixel() const;
    // The alpha of pixel (x, y); 0 outside the image.
    unsigned char getAlphaAt(int64_t x, int64_t y) const;
    // Which of the four pixels around lattice corner (x, y) are solid:
    // 1 (x-1, y-1), 2 (x, y-1), 4 (x-1, y), 8 (x, y).
    int getSquareValue(int64_t x, int64_t y) const;
    // Walks the boundary from the lattice corner (startx, starty), filling
    // the points; false with the error set when the walk fails.
    bool marchSquare(int64_t startx, int64_t starty);
    // Distance of `point` from the line through `start` and `end`.
    static float perpendicularDistance(const Vec2& point, const Vec2& start, const Vec2& end);
    // Ramer-Douglas-Peucker with the stored epsilon: a new list.
    std::vector<Vec2> rdp(const std::vector<Vec2>& v) const;

private:
    bool fail(const char* message);

    const unsigned char* _data = nullptr;
    std::string _filename;
    unsigned int _width = 0;
    unsigned int _height = 0;
    unsigned int _threshold;
    Vec2 _start;
    std::vector<Vec2> _points;
    float _epsilon = 0.0f;
    float _scaleFactor = 1.0f;
    // Owns the pixels _data points into.
    Image* _image = nullptr;
    std::string _error;

    MarchingSquare(const MarchingSquare&) = delete;
    MarchingSquare& operator=(const MarchingSquare&) = delete;
};

} // namespace kite
