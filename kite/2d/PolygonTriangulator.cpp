#include "2d/PolygonTriangulator.h"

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
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Whether p, known to be on the line through a and b, lies on segment a-b.
bool withinBox(const Vec2& p, const Vec2& a, const Vec2& b)
{
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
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
    return (d1 == 0 && withinBox(a, c, d)) || (d2 == 0 && withinBox(b, c, d)) || (d3 == 0 && withinBox(c, a, b)) ||
           (d4 == 0 && withinBox(d, a, b));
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
        if (orient(a, b, c) == 0 &&
            (static_cast<double>(a.x) - b.x) * (static_cast<double>(c.x) - b.x) +
                    (static_cast<double>(a.y) - b.y) * (static_cast<double>(c.y) - b.y) >
                0)
            return refuse(error, "collinear points double back");
    }
    // Other edges may not meet at all.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            if (segmentsMeet(points[i], points[i + 1], points[j], points[(j + 1) % n]))
                return refuse(error, "edges cross");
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
        } else if (turn > 0) {
            cut = true;
            for (size_t p = next[c]; p != a; p = next[p]) {
                if (inTriangle(at(p), at(a), at(slot), at(c))) {
                    cut = false;
                    break;
                }
            }
            if (cut)
                result.insert(result.end(), {ring[a], ring[slot], ring[c]});
        }
        if (cut) {
            next[a] = c;
            prev[c] = a;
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
