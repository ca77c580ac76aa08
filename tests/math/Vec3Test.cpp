/*
 * Checks the 3D vector: arithmetic, dot and cross products, distance and normalisation. Tables of
 * hand-worked cases are run through both the static and the member forms, which must agree.
 * Equality is used where small whole numbers or binary fractions make the result exact, and a
 * tolerance where a square root or division rounds it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kite/math/Vec3.h"

using kite::Vec3;

namespace {
void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
} // namespace

TEST(Vec3Test, ConstantsAndDefault)
{
    EXPECT_EQ(Vec3(), Vec3(0, 0, 0));
    EXPECT_EQ(Vec3::ZERO, Vec3(0, 0, 0));
    EXPECT_EQ(Vec3::ONE, Vec3(1, 1, 1));
    EXPECT_EQ(Vec3::UNIT_X, Vec3(1, 0, 0));
    EXPECT_EQ(Vec3::UNIT_Y, Vec3(0, 1, 0));
    EXPECT_EQ(Vec3::UNIT_Z, Vec3(0, 0, 1));
}

TEST(Vec3Test, Operators)
{
    Vec3 a(1, 2, 3), b(-4, 5, 0.5f);
    EXPECT_EQ(a + b, Vec3(-3, 7, 3.5f));
    EXPECT_EQ(a - b, Vec3(5, -3, 2.5f));
    EXPECT_EQ(-a, Vec3(-1, -2, -3));
    EXPECT_EQ(a * 2.0f, Vec3(2, 4, 6));
    EXPECT_EQ(0.5f * a, Vec3(0.5f, 1, 1.5f));
    EXPECT_EQ(a / 2.0f, Vec3(0.5f, 1, 1.5f));
    // The steps run on from one another: (-3, 7, 3.5), then (-4, 6, 2.5), then (-8, 12, 5), and
    // finally (-2, 3, 1.25).
    a += b;
    a -= Vec3(1, 1, 1);
    a *= 2.0f;
    a /= 4.0f;
    EXPECT_EQ(a, Vec3(-2, 3, 1.25f));
}

TEST(Vec3Test, DotTable)
{
    struct Case
    {
        Vec3 a, b;
        float dot;
    };
    const Case cases[] = {
        {{1, 2, 3}, {4, 5, 6}, 32},
        {{1, 0, 0}, {0, 1, 0}, 0},
        {{-1, 2, -3}, {3, 2, 1}, -2},
        {{0, 0, 0}, {7, 8, 9}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.a.dot(c.b), c.dot);
        EXPECT_FLOAT_EQ(Vec3::dot(c.a, c.b), c.dot);
        // Swapping the operands must not change a dot product, unlike a cross product.
        EXPECT_FLOAT_EQ(Vec3::dot(c.b, c.a), c.dot);
    }
}

TEST(Vec3Test, CrossTable)
{
    struct Case
    {
        Vec3 a, b, axb;
    };
    // The unit axes fix a right-handed order, and swapping Y and X flips the sign. For (1, 2, 3)
    // and (4, 5, 6), x = 2*6 - 3*5 = -3, y = 3*4 - 1*6 = 6 and z = 1*5 - 2*4 = -3. Parallel inputs
    // give zero.
    const Case cases[] = {
        {Vec3::UNIT_X, Vec3::UNIT_Y, Vec3::UNIT_Z},
        {Vec3::UNIT_Y, Vec3::UNIT_Z, Vec3::UNIT_X},
        {Vec3::UNIT_Z, Vec3::UNIT_X, Vec3::UNIT_Y},
        {Vec3::UNIT_Y, Vec3::UNIT_X, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 0, 0}, {4, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 out;
        Vec3::cross(c.a, c.b, &out);
        EXPECT_EQ(out, c.axb);
        // Perpendicular to both inputs.
        EXPECT_FLOAT_EQ(Vec3::dot(out, c.a), 0.0f);
        EXPECT_FLOAT_EQ(Vec3::dot(out, c.b), 0.0f);

        Vec3 member = c.a;
        // The member form replaces the vector with itself cross the argument, in that order.
        member.cross(c.b);
        EXPECT_EQ(member, c.axb);

        // dst may alias either input.
        Vec3 a = c.a;
        // All results must be worked out before the first is stored. In the (1, 2, 3) case,
        // writing x = -3 early would make y = 3*4 - (-3)*6 = 30 instead of 6.
        Vec3::cross(a, c.b, &a);
        EXPECT_EQ(a, c.axb);
        Vec3 b = c.b;
        Vec3::cross(c.a, b, &b);
        EXPECT_EQ(b, c.axb);
    }
}

TEST(Vec3Test, DistanceAndSubtract)
{
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).distance(Vec3(4, 6, 3)), 5.0f);
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).distance(Vec3(1, 2, 3)), 0.0f);
    EXPECT_FLOAT_EQ(Vec3(-1, -1, -1).distance(Vec3(1, 1, 1)), std::sqrt(12.0f));
    EXPECT_FLOAT_EQ(Vec3(2, 3, 6).length(), 7.0f);

    Vec3 d;
    // The second vector is taken from the first.
    Vec3::subtract(Vec3(5, 7, 9), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 5, 6));
}

TEST(Vec3Test, NormalizeTable)
{
    struct Case
    {
        Vec3 in, expected;
    };
    // Zero and the 1e-38 vector must come back unchanged, because dividing by a length of 0 would
    // give NaN or infinity.
    const Case cases[] = {
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{2, 3, 6}, {2.0f / 7, 3.0f / 7, 6.0f / 7}},
        {{-5, 0, 0}, {-1, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-38f, 0, 1e-38f}, {1e-38f, 0, 1e-38f}},
        {{0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Vec3 v = c.in;
        v.normalize();
        expectNear(v, c.expected);
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    }
}
