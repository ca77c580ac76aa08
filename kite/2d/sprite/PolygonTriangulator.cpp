#include "kite/2d/sprite/PolygonTriangulator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kite {

namespace {

// Twice the signed area of triangle (a, b, c): positive when counter-clockwise,
// 0 when the points are on one line. Float inputs make the products exact in
// double, so the sign is reliable.
double orient(const Vec2& a, const Vec2& b, const Vec2& c)
{
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) - (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Whether p, known to be on the line through a and b, lies on segment a-b.
bool withinBox(const Vec2& p, const Vec2& a, const Vec2& b)
{
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
}

// Closed segments a-b and c-d share a point (crossing or touching).
bool segmentsMeet(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d)
{
    const double d1 = orient(c, d, a);
    const double d2 = orient(c, d, b);
    const double d3 = orient(a, b, c);
    const double d4 = orient(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return (d1 == 0 && withinBox(a, c, d)) || (d2 == 0 && withinBox(b, c, d)) || (d3 == 0 && withinBox(c, a, b)) || (d4 == 0 && withinBox(d, a, b));
}

// p inside or on the boundary of counter-clockwise triangle (a, b, c).
bool inTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c)
{
    return orient(a, b, p) >= 0 && orient(b, c, p) >= 0 && orient(c, a, p) >= 0;
}

bool refuse(std::string* error, const char* message)
{
    if (error)
        *error = message;
    return false;
}

// A uniform grid over the outline's bounding box, about one point a cell,
// so that the crossing and ear tests look only at nearby points and edges
// instead of all of them.
class Grid
{
public:
    explicit Grid(const std::vector<Vec2>& points)
    {
        _minX = _maxX = points[0].x;
        _minY = _maxY = points[0].y;
        for (const Vec2& p : points) {
            _minX = std::min(_minX, static_cast<double>(p.x));
            _maxX = std::max(_maxX, static_cast<double>(p.x));
            _minY = std::min(_minY, static_cast<double>(p.y));
            _maxY = std::max(_maxY, static_cast<double>(p.y));
        }
        _side = std::max<size_t>(1, static_cast<size_t>(std::sqrt(static_cast<double>(points.size()))));
        _cells.resize(_side * _side);
    }

    // The cell range covering the box from (x0, y0) to (x1, y1).
    void span(double x0, double y0, double x1, double y1, size_t& c0, size_t& r0, size_t& c1, size_t& r1) const
    {
        c0 = column(std::min(x0, x1));
        c1 = column(std::max(x0, x1));
        r0 = row(std::min(y0, y1));
        r1 = row(std::max(y0, y1));
    }

    std::vector<unsigned int>& cell(size_t c, size_t r) { return _cells[r * _side + c]; }

private:
    size_t column(double x) const { return index(x, _minX, _maxX); }
    size_t row(double y) const { return index(y, _minY, _maxY); }
    size_t index(double v, double lo, double hi) const
    {
        if (!(hi > lo))
            return 0;
        const double t = (v - lo) / (hi - lo) * static_cast<double>(_side);
        if (!(t > 0))
            return 0;
        return std::min(_side - 1, static_cast<size_t>(t));
    }

    double _minX, _maxX, _minY, _maxY;
    size_t _side;
    std::vector<std::vector<unsigned int>> _cells;
};

} // namespace

bool PolygonTriangulator::triangulate(const std::vector<Vec2>& points, std::vector<unsigned int>& triangles,
                                      std::string* error)
{
    const size_t n = points.size();
    if (n < 3)
        return refuse(error, "fewer than three points");
    for (const Vec2& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return refuse(error, "a coordinate is not finite");
    }

    std::vector<unsigned int> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) {
        return points[a].x < points[b].x || (points[a].x == points[b].x && points[a].y < points[b].y);
    });
    for (size_t i = 1; i < n; ++i) {
        if (points[order[i]] == points[order[i - 1]])
            return refuse(error, "a point is repeated");
    }

    // Neighbouring edges may only meet at their shared corner: a turn back
    // along the previous edge is a spike of no width.
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = points[(i + n - 1) % n];
        const Vec2& b = points[i];
        const Vec2& c = points[(i + 1) % n];
        if (orient(a, b, c) == 0 && (static_cast<double>(a.x) - b.x) * (static_cast<double>(c.x) - b.x) + (static_cast<double>(a.y) - b.y) * (static_cast<double>(c.y) - b.y) > 0)
            return refuse(error, "collinear points double back");
    }
    // Other edges may not meet at all. Each edge is listed in the cells its
    // box covers and checked against the later edges listed there.
    {
        Grid edges(points);
        size_t c0, r0, c1, r1;
        for (unsigned int i = 0; i < n; ++i) {
            const Vec2& a = points[i];
            const Vec2& b = points[(i + 1) % n];
            edges.span(a.x, a.y, b.x, b.y, c0, r0, c1, r1);
            for (size_t r = r0; r <= r1; ++r)
                for (size_t c = c0; c <= c1; ++c)
                    edges.cell(c, r).push_back(i);
        }
        std::vector<size_t> checkedWith(n, n);
        for (unsigned int i = 0; i < n; ++i) {
            const Vec2& a = points[i];
            const Vec2& b = points[(i + 1) % n];
            edges.span(a.x, a.y, b.x, b.y, c0, r0, c1, r1);
            for (size_t r = r0; r <= r1; ++r) {
                for (size_t c = c0; c <= c1; ++c) {
                    for (unsigned int j : edges.cell(c, r)) {
                        // Later edges only, once each, neighbours excepted.
                        if (j <= i + 1 || (i == 0 && j == n - 1) || checkedWith[j] == i)
                            continue;
                        checkedWith[j] = i;
                        if (segmentsMeet(a, b, points[j], points[(j + 1) % n]))
                            return refuse(error, "edges cross");
                    }
                }
            }
        }
    }

    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % n];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    if (area == 0.0)
        return refuse(error, "the outline has no area");

    // Ear clipping over a ring of the remaining corners, counter-clockwise.
    std::vector<unsigned int> ring(n);
    std::iota(ring.begin(), ring.end(), 0u);
    if (area < 0)
        std::reverse(ring.begin(), ring.end());
    std::vector<size_t> prev(n);
    std::vector<size_t> next(n);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    auto at = [&](size_t slot) -> const Vec2& { return points[ring[slot]]; };
    // Only a corner that does not turn left (reflex or straight) can lie in
    // a candidate ear of a simple outline, so only those are tested, found
    // by cell. A corner's turn changes only when a neighbour is cut, and then
    // only towards convex: such corners, and cut ones, are skipped.
    Grid corners(points);
    std::vector<char> concave(n, 0);
    size_t concaveCount = 0;
    auto turnAt = [&](size_t slot) { return orient(at(prev[slot]), at(slot), at(next[slot])); };
    for (unsigned int slot = 0; slot < n; ++slot) {
        if (turnAt(slot) > 0)
            continue;
        concave[slot] = 1;
        ++concaveCount;
        size_t c0, r0, c1, r1;
        corners.span(at(slot).x, at(slot).y, at(slot).x, at(slot).y, c0, r0, c1, r1);
        corners.cell(c0, r0).push_back(slot);
    }
    auto settle = [&](size_t slot, bool gone) {
        if (concave[slot] && (gone || turnAt(slot) > 0)) {
            concave[slot] = 0;
            --concaveCount;
        }
    };
    // Whether a concave corner other than the three lies in or on triangle (a, b, c).
    auto blocked = [&](size_t a, size_t b, size_t c) {
        if (concaveCount == 0)
            return false;
        const Vec2& pa = at(a);
        const Vec2& pb = at(b);
        const Vec2& pc = at(c);
        size_t c0, r0, c1, r1;
        corners.span(std::min({pa.x, pb.x, pc.x}), std::min({pa.y, pb.y, pc.y}), std::max({pa.x, pb.x, pc.x}),
                     std::max({pa.y, pb.y, pc.y}), c0, r0, c1, r1);
        for (size_t r = r0; r <= r1; ++r) {
            for (size_t col = c0; col <= c1; ++col) {
                for (unsigned int p : corners.cell(col, r)) {
                    if (concave[p] && p != a && p != b && p != c && inTriangle(at(p), pa, pb, pc))
                        return true;
                }
            }
        }
        return false;
    };

    std::vector<unsigned int> result;
    result.reserve((n - 2) * 3);
    size_t remaining = n;
    size_t slot = 0;
    size_t sinceProgress = 0;
    while (remaining > 3) {
        if (sinceProgress > remaining)
            return refuse(error, "the outline cannot be cut into triangles");
        const size_t a = prev[slot];
        const size_t c = next[slot];
        const double turn = orient(at(a), at(slot), at(c));
        bool cut = false;
        if (turn == 0) {
            // Straight between its neighbours: the corner adds nothing.
            cut = true;
        } else if (turn > 0 && !blocked(a, slot, c)) {
            cut = true;
            result.insert(result.end(), {ring[a], ring[slot], ring[c]});
        }
        if (cut) {
            next[a] = c;
            prev[c] = a;
            settle(slot, true);
            settle(a, false);
            settle(c, false);
            --remaining;
            sinceProgress = 0;
            slot = a;
        } else {
            ++sinceProgress;
            slot = c;
        }
    }
    const double last = orient(at(prev[slot]), at(slot), at(next[slot]));
    if (last < 0)
        return refuse(error, "the outline cannot be cut into triangles");
    if (last > 0)
        result.insert(result.end(), {ring[prev[slot]], ring[slot], ring[next[slot]]});
    if (result.empty())
        return refuse(error, "the outline has no area");
    triangles.insert(triangles.end(), result.begin(), result.end());
    return true;
}

} // namespace kite
