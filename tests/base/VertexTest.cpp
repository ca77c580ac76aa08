#include "kite/base/Vertex.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;

namespace {

void expectVec2(const Vec2& expected, const Vec2& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
}

// The strip is untwisted when, for each quad, the diagonal from the first vertex
// to the fourth crosses the one from the second to the third inside the segment.
void expectUntwisted(const Vec2* v, unsigned int pointCount)
{
    for (unsigned int i = 0; i + 1 < pointCount; ++i) {
        float s = -1.0f;
        ASSERT_TRUE(ktVertexLineIntersect(v[2 * i].x, v[2 * i].y, v[2 * i + 3].x, v[2 * i + 3].y,
                                          v[2 * i + 1].x, v[2 * i + 1].y, v[2 * i + 2].x, v[2 * i + 2].y, &s))
            << "quad " << i;
        EXPECT_GE(s, 0.0f) << "quad " << i;
        EXPECT_LE(s, 1.0f) << "quad " << i;
    }
}

} // namespace

TEST(VertexTest, LineIntersect)
{
    float t = -7.0f;
    EXPECT_TRUE(ktVertexLineIntersect(0, 0, 2, 0, 1, -1, 1, 1, &t));
    EXPECT_FLOAT_EQ(0.5f, t);

    // The crossing may lie outside the segment: (3, 3) on the diagonal from (0, 0) to (1, 1).
    EXPECT_TRUE(ktVertexLineIntersect(0, 0, 1, 1, 3, 0, 3, 5, &t));
    EXPECT_NEAR(3.0f, t, 1e-5f);

    struct Failure
    {
        const char* what;
        float v[8];
    };
    const Failure failures[] = {
        {"A equals B", {1, 1, 1, 1, 0, 0, 2, 2}},
        {"C equals D", {0, 0, 2, 2, 5, 5, 5, 5}},
        {"parallel", {0, 0, 1, 0, 0, 1, 1, 1}},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        float untouched = 42.0f;
        EXPECT_FALSE(ktVertexLineIntersect(f.v[0], f.v[1], f.v[2], f.v[3], f.v[4], f.v[5], f.v[6], f.v[7],
                                           &untouched));
        EXPECT_EQ(42.0f, untouched);
    }
}

TEST(VertexTest, FewerThanTwoPointsWriteNothing)
{
    const Vec2 points[] = {{3, 4}};
    Vec2 vertices[2] = {{99, 99}, {99, 99}};
    ktVertexLineToPolygon(points, 2, vertices, 0, 1);
    ktVertexLineToPolygon(points, 2, vertices, 0, 0);
    expectVec2(Vec2(99, 99), vertices[0], 0);
    expectVec2(Vec2(99, 99), vertices[1], 0);
}

TEST(VertexTest, StraightSegment)
{
    const Vec2 points[] = {{0, 0}, {10, 0}};
    Vec2 vertices[4];
    ktVertexLineToPolygon(points, 2, vertices, 0, 2);
    expectVec2(Vec2(0, -1), vertices[0]);
    expectVec2(Vec2(0, 1), vertices[1]);
    expectVec2(Vec2(10, -1), vertices[2]);
    expectVec2(Vec2(10, 1), vertices[3]);
}

TEST(VertexTest, JointsByAngle)
{
    const float h = 1.0f; // stroke 2
    struct Case
    {
        const char* what;
        Vec2 points[3];
        Vec2 expectedOffset; // middle vertex pair = p +- offset (either order)
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        // Right angle (90 degrees, between 70 and 170): offset along the bisector.
        {"right angle", {{0, 0}, {10, 0}, {10, 10}}, Vec2(-s * h, s * h)},
        // Straight (180 degrees): perpendicular to the chord.
        {"straight", {{0, 0}, {10, 0}, {20, 0}}, Vec2(0, h)},
        // Sharp (about 11 degrees): perpendicular to the bisector.
        {"sharp", {{0, 0}, {10, 0}, {0, 2}}, Vec2(0.0985f, 0.9951f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2 vertices[6];
        ktVertexLineToPolygon(c.points, 2 * h, vertices, 0, 3);
        const Vec2 p = c.points[1];
        const Vec2 d0 = vertices[2] - p;
        const Vec2 d1 = vertices[3] - p;
        EXPECT_NEAR(h, d0.length(), 1e-4f);
        EXPECT_NEAR(h, d1.length(), 1e-4f);
        // The pair straddles the joint point.
        expectVec2(Vec2(0, 0), d0 + d1);
        // Up to the pair order and the sign of the offset.
        const float along = std::fabs(d0.x * c.expectedOffset.x + d0.y * c.expectedOffset.y);
        EXPECT_NEAR(h * c.expectedOffset.length(), along, 2e-3f);
        expectUntwisted(vertices, 3);
    }
}

TEST(VertexTest, UntwistsAPolylineAndHonoursTheOffset)
{
    const Vec2 points[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 20}, {5, 25}};
    const unsigned int n = sizeof(points) / sizeof(points[0]);
    Vec2 full[2 * n];
    ktVertexLineToPolygon(points, 3, full, 0, n);
    expectUntwisted(full, n);

    // Extending from an offset rewrites only the new points (and may swap the
    // pair just before them); the earlier vertices are kept.
    Vec2 partial[2 * n];
    for (Vec2& v : partial)
        v = Vec2(-1000, -1000);
    ktVertexLineToPolygon(points, 3, partial, 0, 3);
    const Vec2 keep0 = partial[0], keep1 = partial[1];
    ktVertexLineToPolygon(points, 3, partial, 3, n - 3);
    expectVec2(keep0, partial[0], 0);
    expectVec2(keep1, partial[1], 0);
    for (unsigned int i = 3; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(1.5f, (partial[2 * i] - points[i]).length(), 1e-4f);
    }
    expectUntwisted(partial + 4, n - 2);
}

TEST(VertexTest, HairpinKeepsTheStrokeWidth)
{
    // The line turns straight back. For this point the product of the two unit
    // directions rounds to 1 + 2^-22, past the domain of acos.
    const Vec2 tip(0.13f, 0.717f);
    const Vec2 points[] = {{0, 0}, tip, {0, 0}};
    Vec2 vertices[6];
    ktVertexLineToPolygon(points, 2, vertices, 0, 3);
    for (const Vec2& v : vertices) {
        EXPECT_TRUE(std::isfinite(v.x));
        EXPECT_TRUE(std::isfinite(v.y));
    }
    // The joint is offset perpendicular to the line, by half the stroke.
    const Vec2 offset = vertices[2] - tip;
    EXPECT_NEAR(1.0f, offset.length(), 1e-4f);
    EXPECT_NEAR(0.0f, offset.x * tip.x + offset.y * tip.y, 1e-4f);
}
