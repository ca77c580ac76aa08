// The ear-clipping triangulator: the triangles of every accepted outline
// cover it exactly once (their areas add up to the outline's, and sample
// points inside lie in exactly one triangle, points outside in none), and the
// outlines it cannot cut are refused.

#include "kite/2d/sprite/PolygonTriangulator.h"

#include "tests/2d/sprite/PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace kite;

namespace {

// Twice the signed area, from the cross product of b - a and c - a: positive when a, b, c run
// counter-clockwise, e.g. 100 for (0, 0), (10, 0), (0, 10). The floats are widened before
// subtracting, and the doubling matches doubledArea, so the two compare directly.
double triangleArea2(const Vec2& a, const Vec2& b, const Vec2& c)
{
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) - (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Strictly inside a counter-clockwise triangle: p must lie left of all three edges. A point on an
// edge counts as outside, and a clockwise triangle contains nothing.
bool insideTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c)
{
    return triangleArea2(a, b, p) > 0 && triangleArea2(b, c, p) > 0 && triangleArea2(c, a, p) > 0;
}

// Even-odd rule.
bool insidePolygon(const Vec2& p, const std::vector<Vec2>& poly)
{
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        // The edge j-i counts when its ends lie on different sides of p's height and it meets that
        // height right of p. The first test also rules out horizontal edges, so the division is
        // never by zero. In the 10 x 10 square, (5, 5) flips once, at x = 10, and is inside.
        if ((poly[i].y > p.y) != (poly[j].y > p.y) && p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            inside = !inside;
    }
    return inside;
}

// Triangulates and checks the cover; the number of triangles.
size_t expectExactCover(const std::vector<Vec2>& poly)
{
    std::vector<unsigned int> triangles;
    std::string error;
    EXPECT_TRUE(PolygonTriangulator::triangulate(poly, triangles, &error)) << error;
    EXPECT_EQ(0u, triangles.size() % 3);
    double sum = 0.0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        for (size_t k = 0; k < 3; ++k)
            EXPECT_LT(triangles[t + k], poly.size());
        const double area = triangleArea2(poly[triangles[t]], poly[triangles[t + 1]], poly[triangles[t + 2]]);
        EXPECT_GT(area, 0.0) << "triangle " << t / 3 << " is not counter-clockwise";
        sum += area;
    }
    // The outline may run either way while its triangles must be counter-clockwise, hence the
    // fabs. Equal areas alone would let an overlap make up for a gap; the samples below tell those
    // apart.
    EXPECT_NEAR(std::fabs(doubledArea(poly)), sum, 1e-6 * std::fabs(sum) + 1e-9);

    // Bounding box of the outline, which must have at least one point.
    float minX = poly[0].x, maxX = poly[0].x, minY = poly[0].y, maxY = poly[0].y;
    for (const Vec2& p : poly) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Off-lattice samples, so none falls on an edge of these outlines.
    const int steps = 41;
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            // With i from 0 to 40 the x fraction runs from about 0.008 to 0.983, so the samples
            // stay inside the box.
            const Vec2 p(minX + (maxX - minX) * (i + 0.317f) / steps, minY + (maxY - minY) * (j + 0.613f) / steps);
            int covered = 0;
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
                covered += insideTriangle(p, poly[triangles[t]], poly[triangles[t + 1]], poly[triangles[t + 2]]);
            // A covered count of 2 means overlapping triangles; 0 for an inside point means a gap.
            EXPECT_EQ(insidePolygon(p, poly) ? 1 : 0, covered) << "at " << p.x << ", " << p.y;
        }
    }
    return triangles.size() / 3;
}

std::vector<Vec2> reversed(std::vector<Vec2> poly)
{
    // Works on the by-value copy, so the caller's outline keeps its winding.
    std::reverse(poly.begin(), poly.end());
    return poly;
}

// A star-shaped outline of n corners at random radii around the origin.
std::vector<Vec2> randomStar(std::mt19937& random, int n)
{
    std::uniform_real_distribution<float> radius(2.0f, 50.0f);
    std::vector<Vec2> poly;
    for (int i = 0; i < n; ++i) {
        // Angles rise in equal steps, which makes the outline counter-clockwise and keeps its
        // edges from crossing whatever the radii.
        const float angle = 6.2831853f * i / n;
        const float r = radius(random);
        // Multiples of 1/64 up to 50 are exact in a float, and so is the midpoint of two such
        // corners, which the refusal test relies on.
        poly.emplace_back(std::round(r * std::cos(angle) * 64.0f) / 64.0f, std::round(r * std::sin(angle) * 64.0f) / 64.0f);
    }
    return poly;
}

} // namespace

TEST(PolygonTriangulatorTest, CoversConvexAndConcaveOutlinesExactlyOnce)
{
    const struct
    {
        const char* name;
        std::vector<Vec2> poly;
        // A simple outline of n corners cuts into n - 2 triangles: the comb has 16 corners and
        // gives 14.
        size_t triangles;
    } cases[] = {
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 1},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2},
        {"ell", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 4},
        {"comb", {{0, 0}, {9, 0}, {9, 5}, {8, 5}, {8, 1}, {6, 1}, {6, 5}, {5, 5}, {5, 1}, {3, 1}, {3, 5}, {2, 5}, {2, 1}, {1, 1}, {1, 5}, {0, 5}}, 14},
        {"spiral", {{0, 0}, {10, 0}, {10, 10}, {2, 10}, {2, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 8}, {8, 8}, {8, 2}, {0, 2}}, 10},
        // A corner straight between its neighbours may get no triangle (0: any count).
        {"straight corner", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 0},
        {"sliver", {{0, 0}, {1000, 0}, {1000, 0.001f}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t counterClockwise = expectExactCover(c.poly);
        SCOPED_TRACE("clockwise");
        const size_t clockwise = expectExactCover(reversed(c.poly));
        if (c.triangles) {
            EXPECT_EQ(c.triangles, counterClockwise);
            EXPECT_EQ(c.triangles, clockwise);
        }
    }
}

TEST(PolygonTriangulatorTest, CoversRandomStarShapedOutlines)
{
    // One generator feeds all the rounds, so adding or reordering sizes changes every later
    // outline.
    std::mt19937 random(20261216);
    for (int n : {3, 7, 40, 200}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::to_string(n) + " corners, round " + std::to_string(round));
            expectExactCover(randomStar(random, n));
        }
    }
}

TEST(PolygonTriangulatorTest, RefusesOutlinesItCannotCut)
{
    const float nan = std::nanf("");
    const struct
    {
        const char* name;
        std::vector<Vec2> poly;
        // The exact message expected. In "spike" no point repeats, but the edge from (4, 8) to (4,
        // 6) runs back over the one before it.
        const char* error;
    } cases[] = {
        {"empty", {}, "fewer than three points"},
        {"two points", {{0, 0}, {1, 1}}, "fewer than three points"},
        {"not a number", {{0, 0}, {nan, 0}, {0, 1}}, "a coordinate is not finite"},
        {"infinite", {{0, 0}, {INFINITY, 0}, {0, 1}}, "a coordinate is not finite"},
        {"repeated", {{0, 0}, {4, 0}, {4, 4}, {4, 0}, {0, 4}}, "a point is repeated"},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}, "collinear points double back"},
        {"spike", {{0, 0}, {4, 0}, {4, 4}, {4, 8}, {4, 6}, {0, 4}}, "collinear points double back"},
        {"bow tie", {{0, 0}, {4, 4}, {4, 0}, {0, 4}}, "edges cross"},
        {"touching", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, "edges cross"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a marker value, so the check below can tell an untouched result from a
        // cleared one.
        std::vector<unsigned int> triangles {7};
        std::string error;
        EXPECT_FALSE(PolygonTriangulator::triangulate(c.poly, triangles, &error));
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(std::vector<unsigned int> {7}, triangles);
    }

    // Far-apart edges of a long outline that cross, and a corner touching
    // another part of the outline.
    std::mt19937 random(7);
    std::vector<Vec2> star = randomStar(random, 60);
    std::vector<Vec2> swapped = star;
    // Corners 5 and 35 of 60 are half a turn apart, so after the swap their edges run right across
    // the outline.
    std::swap(swapped[5], swapped[35]);
    std::vector<Vec2> touching = star;
    touching[30] = (star[0] + star[1]) * 0.5f; // exactly on the first edge
    for (const auto* poly : {&swapped, &touching}) {
        std::vector<unsigned int> triangles;
        std::string error;
        EXPECT_FALSE(PolygonTriangulator::triangulate(*poly, triangles, &error));
        EXPECT_EQ("edges cross", error);
        EXPECT_TRUE(triangles.empty());
    }
}
