/*
 * Checks the 4D vector's in-place and operator arithmetic, and clamping of each component between
 * two bounds. Every value used is exact in binary, so all comparisons are plain equality.
 */
#include <gtest/gtest.h>

#include "kite/math/Vec4.h"

using kite::Vec4;

TEST(Vec4Test, ConstantsAndDefault)
{
    EXPECT_EQ(Vec4(), Vec4(0, 0, 0, 0));
    EXPECT_EQ(Vec4::ZERO, Vec4(0, 0, 0, 0));
    EXPECT_EQ(Vec4::ONE, Vec4(1, 1, 1, 1));
}

TEST(Vec4Test, InPlaceArithmetic)
{
    Vec4 v;
    v.set(1, 2, 3, 4);
    EXPECT_EQ(v, Vec4(1, 2, 3, 4));
    // Each step works on the result of the one before, so an early failure also makes the later
    // checks fail.
    v.add(Vec4(10, 20, 30, 40));
    EXPECT_EQ(v, Vec4(11, 22, 33, 44));
    v.subtract(Vec4(1, 2, 3, 4));
    EXPECT_EQ(v, Vec4(10, 20, 30, 40));
    v.scale(-0.5f);
    EXPECT_EQ(v, Vec4(-5, -10, -15, -20));

    Vec4 a(1, 2, 3, 4), b(4, 3, 2, 1);
    EXPECT_EQ(a + b, Vec4(5, 5, 5, 5));
    EXPECT_EQ(a - b, Vec4(-3, -1, 1, 3));
    EXPECT_EQ(-a, Vec4(-1, -2, -3, -4));
    EXPECT_EQ(a * 2.0f, Vec4(2, 4, 6, 8));
    EXPECT_EQ(2.0f * a, Vec4(2, 4, 6, 8));
    EXPECT_EQ(a / 2.0f, Vec4(0.5f, 1, 1.5f, 2));
}

TEST(Vec4Test, ClampTable)
{
    struct Case
    {
        Vec4 in, min, max, expected;
    };
    // The bounds act as if min were applied first and max second. With min 1 and max 0, an input
    // of -3 is raised to 1 and then lowered to 0, so crossed bounds give max for any input.
    const Case cases[] = {
        // inside, below, above, per component
        {{0.5f, -1, 2, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0.5f, 0, 1, 0}},
        {{-5, 5, -5, 5}, {-1, -2, -3, -4}, {1, 2, 3, 4}, {-1, 2, -3, 4}},
        // edges stay
        {{0, 1, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}},
        // min above max: max wins
        {{0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{-3, 7, 2, 0.5f}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec4 v = c.in;
        v.clamp(c.min, c.max);
        EXPECT_EQ(v, c.expected) << v.x << " " << v.y << " " << v.z << " " << v.w;
    }
}
