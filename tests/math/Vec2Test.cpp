/*
 * Checks the 2D vector: arithmetic, length and normalisation, comparison with a tolerance,
 * rotation about a centre, and the crossing of two lines. Most tests run a table of hand-worked
 * cases through one operation, then check a property that must hold as well, such as an unchanged
 * distance to the centre or both line parameters naming one point. Inputs that have no answer,
 * such as a zero vector or parallel lines, must leave the caller's values as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kite/math/Vec2.h"

using kite::Vec2;

namespace {
const float kVec2Pi = 3.14159265358979f;
}

TEST(Vec2Test, ConstantsAndDefault)
{
    EXPECT_EQ(Vec2(), Vec2(0, 0));
    EXPECT_EQ(Vec2::ZERO, Vec2(0, 0));
    EXPECT_EQ(Vec2::ONE, Vec2(1, 1));
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, Vec2(0.5f, 0.5f));
    EXPECT_EQ(Vec2::ANCHOR_BOTTOM_LEFT, Vec2(0, 0));
    // The anchors measure y upward from the bottom edge, so the top has y = 1.
    EXPECT_EQ(Vec2::ANCHOR_TOP_LEFT, Vec2(0, 1));
}

TEST(Vec2Test, Operators)
{
    Vec2 a(1, 2), b(3, -5);
    EXPECT_EQ(a + b, Vec2(4, -3));
    EXPECT_EQ(a - b, Vec2(-2, 7));
    EXPECT_EQ(-a, Vec2(-1, -2));
    EXPECT_EQ(a * 3.0f, Vec2(3, 6));
    EXPECT_EQ(2.0f * a, Vec2(2, 4));
    EXPECT_EQ(b / 2.0f, Vec2(1.5f, -2.5f));
    // The compound operators build on each other: (4, -3) less (1, 1) is (3, -4), doubled is (6,
    // -8), and divided by 4 is (1.5, -2). These values are exact in binary, so plain equality
    // works.
    a += b;
    EXPECT_EQ(a, Vec2(4, -3));
    a -= Vec2(1, 1);
    a *= 2.0f;
    EXPECT_EQ(a, Vec2(6, -8));
    a /= 4.0f;
    EXPECT_EQ(a, Vec2(1.5f, -2.0f));
    EXPECT_NE(a, Vec2(1.5f, 2.0f));
}

TEST(Vec2Test, Length)
{
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(-5, 12).length(), 13.0f);
    EXPECT_EQ(Vec2(0, 0).length(), 0.0f);
}

TEST(Vec2Test, NormalizeTable)
{
    struct Case
    {
        Vec2 in;
        Vec2 expected;
    };
    // In float arithmetic 1e-18 squared is 1e-36, still a normal number, while 1e-38 squared
    // underflows to 0. The first can therefore be scaled to unit length and the second cannot.
    const Case cases[] = {
        {{3, 4}, {0.6f, 0.8f}},
        {{-3, -4}, {-0.6f, -0.8f}},
        {{10, 0}, {1, 0}},
        {{0, -0.5f}, {0, -1}},
        {{1e-18f, 0}, {1, 0}}, // small but above the zero threshold
        {{0, 0}, {0, 0}}, // zero stays zero
        {{1e-38f, 1e-38f}, {1e-38f, 1e-38f}}, // length below 2e-37: untouched
        {{0, 1}, {0, 1}}, // already unit
    };
    for (const Case& c : cases) {
        Vec2 v = c.in;
        v.normalize();
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f) << c.in.x << "," << c.in.y;
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));

        // The copying form must agree exactly with the in-place form, including for the inputs
        // that are left alone.
        const Vec2 copy = c.in.getNormalized();
        EXPECT_EQ(copy, v);
    }
    // The tiny vector is bit-for-bit unchanged, not rescaled.
    Vec2 tiny(1e-38f, -2e-38f);
    // The table's tolerance would accept (0, 0) here as well, so this case needs exact equality.
    tiny.normalize();
    EXPECT_EQ(tiny, Vec2(1e-38f, -2e-38f));
}

TEST(Vec2Test, GetNormalizedLeavesOriginal)
{
    const Vec2 v(3, 4);
    Vec2 n = v.getNormalized();
    EXPECT_EQ(v, Vec2(3, 4));
    EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
}

TEST(Vec2Test, EqualsIsStrictlyWithinFloatEpsilon)
{
    // This is the gap between 1 and the next float. 1 + eps and 0.5 + eps / 2 are both exact, so
    // the differences tested below are precisely eps and eps / 2, with no rounding to blur the
    // strict limit.
    const float eps = std::ldexp(1.0f, -23); // 1.1920929e-7
    ASSERT_EQ(eps, FLT_EPSILON);
    // A difference of exactly epsilon in one component is not equal.
    EXPECT_FALSE(Vec2(1, 0).equals(Vec2(1 + eps, 0)));
    EXPECT_FALSE(Vec2(0, 0).equals(Vec2(0, eps)));
    // Half of it is.
    EXPECT_TRUE(Vec2(0.5f, 0).equals(Vec2(0.5f + eps / 2, 0)));
    EXPECT_TRUE(Vec2(0, 0).equals(Vec2(-eps / 2, eps / 2)));
    EXPECT_TRUE(Vec2(7, -3).equals(Vec2(7, -3)));
    EXPECT_FALSE(Vec2(7, -3).equals(Vec2(-3, 7)));
    // The tolerance is absolute, so two large distinct floats differ.
    EXPECT_FALSE(Vec2(1000, 0).equals(Vec2(std::nextafter(1000.0f, 2000.0f), 0)));
}

TEST(Vec2Test, RotateByAngleTable)
{
    struct Case
    {
        Vec2 p;
        Vec2 centre;
        float angle;
        Vec2 expected;
    };
    // Positive angles turn counterclockwise with y up. For (3, 1) about (1, 1) by -90 degrees, the
    // offset (2, 0) becomes (0, -2), and adding the centre back gives (1, -1).
    const Case cases[] = {
        {{1, 0}, {0, 0}, kVec2Pi / 2, {0, 1}},
        {{1, 0}, {0, 0}, kVec2Pi, {-1, 0}},
        {{0, 1}, {0, 0}, kVec2Pi / 2, {-1, 0}},
        {{3, 1}, {1, 1}, -kVec2Pi / 2, {1, -1}},
        {{2, 1}, {1, 1}, kVec2Pi, {0, 1}},
        {{5, 5}, {5, 5}, 1.234f, {5, 5}},
        {{1, 0}, {0, 0}, kVec2Pi / 4, {std::sqrt(0.5f), std::sqrt(0.5f)}},
        {{4, 2}, {2, 2}, 2 * kVec2Pi, {4, 2}},
    };
    for (const Case& c : cases) {
        const Vec2 r = c.p.rotateByAngle(c.centre, c.angle);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << "angle " << c.angle;
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << "angle " << c.angle;
        // Rotation keeps the distance to the centre.
        EXPECT_NEAR((r - c.centre).length(), (c.p - c.centre).length(), 1e-5f);
    }
}

TEST(Vec2Test, IsLineIntersectKnownParameters)
{
    struct Case
    {
        Vec2 A, B, C, D;
        float s, t;
    };
    // s runs from A (0) to B (1) and t from C (0) to D (1). The lines are unbounded, so values
    // outside 0 to 1 still count as a crossing. In the fourth case they meet at (2, 2), twice the
    // length of both segments, so s = t = 2.
    const Case cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 0.5f, 0.5f},
        {{0, 0}, {1, 0}, {3, -1}, {3, 1}, 3.0f, 0.5f}, // lines cross beyond segment A-B
        {{0, 0}, {4, 4}, {0, 4}, {4, 0}, 0.5f, 0.5f},
        {{0, 0}, {1, 1}, {2, 0}, {2, 1}, 2.0f, 2.0f},
        {{1, 1}, {3, 1}, {2, 5}, {2, 3}, 0.5f, 2.0f},
        {{0, 0}, {2, 0}, {0, -1}, {0, 1}, 0.0f, 0.5f}, // crossing at A
    };
    for (const Case& c : cases) {
        float s = -99, t = -99;
        // A false result would leave the -99 markers in place, so the test stops before using
        // them.
        ASSERT_TRUE(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &s, &t));
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(t, c.t, 1e-6f);
        // Both parameters name the same point.
        const Vec2 p1 = c.A + (c.B - c.A) * s;
        const Vec2 p2 = c.C + (c.D - c.C) * t;
        EXPECT_NEAR(p1.x, p2.x, 1e-5f);
        EXPECT_NEAR(p1.y, p2.y, 1e-5f);
    }
}

TEST(Vec2Test, IsLineIntersectRejectsDegenerateAndParallel)
{
    struct Case
    {
        Vec2 A, B, C, D;
    };
    // In each case the cross product of the two directions is 0, either because they are parallel
    // or because one segment has no length. Coincident lines are refused too, since they share no
    // single point.
    const Case cases[] = {
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, // parallel
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, // coincident lines
        {{0, 0}, {1, 1}, {1, 1}, {0, 0}}, // same segment reversed
        {{1, 1}, {1, 1}, {0, 0}, {1, 0}}, // A == B
        {{0, 0}, {1, 0}, {2, 3}, {2, 3}}, // C == D
    };
    for (const Case& c : cases) {
        // Two different markers show that neither output is written when the result is false.
        float s = 42, t = 43;
        EXPECT_FALSE(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &s, &t));
        EXPECT_EQ(s, 42);
        EXPECT_EQ(t, 43);
    }
}

TEST(Vec2Test, IsLineIntersectOutputsOptional)
{
    // These lines cross at (1, 0), halfway along both segments. Each output pointer may be left
    // out or null independently of the other.
    const Vec2 A(0, 0), B(2, 0), C(1, -1), D(1, 1);
    EXPECT_TRUE(Vec2::isLineIntersect(A, B, C, D));
    float s = 0;
    EXPECT_TRUE(Vec2::isLineIntersect(A, B, C, D, &s, nullptr));
    EXPECT_FLOAT_EQ(s, 0.5f);
    float t = 0;
    EXPECT_TRUE(Vec2::isLineIntersect(A, B, C, D, nullptr, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
}
