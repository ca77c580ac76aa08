// A pose's matrix and its re-expression relative to a parent pose.

#include <gtest/gtest.h>

#include "app/bones/Transform.h"

using bones::Matrix;
using bones::Transform;

namespace {

// Builds poses and checks how bones::Transform turns them into a Matrix and re-expresses them
// relative to a parent pose. Both tests loop over a table of worked cases, with angles in radians.
// Results that pass through sines, cosines or subtraction are compared within a small tolerance,
// while translations and scales that should come through unchanged are compared exactly.
Transform transformTestPose(float x, float y, float skewX, float skewY, float scaleX, float scaleY)
{
    Transform t;
    t.x = x;
    t.y = y;
    t.skewX = skewX;
    t.skewY = skewY;
    t.scaleX = scaleX;
    t.scaleY = scaleY;
    return t;
}

} // namespace

TEST(TransformTest, MakesItsMatrixWithOrWithoutTheScales)
{
    struct Case
    {
        Transform pose;
        bool keepScale;
        float a, b, c, d, tx, ty;
    };
    // The fourth row turns both axes a quarter turn, so the x axis of scale 2 lands on (0, 2) and
    // the y axis of scale 3 on (-3, 0). With keepScale false, the third row keeps the translation
    // and gives axes of length 1.
    const Case cases[] = {
        {Transform(), true, 1, 0, 0, 1, 0, 0},
        {transformTestPose(5, 6, 0, 0, 2, 3), true, 2, 0, 0, 3, 5, 6},
        {transformTestPose(5, 6, 0, 0, 2, 3), false, 1, 0, 0, 1, 5, 6},
        {transformTestPose(0, 0, 1.5707964f, 1.5707964f, 2, 3), true, 0, 2, -3, 0, 0, 0},
        {transformTestPose(0, 0, 0.5f, 0, 1, 1), true, 1, 0, -0.47942555f, 0.87758255f, 0, 0}, // skewX turns the y axis only
    };
    for (const Case& c : cases) {
        Matrix m;
        c.pose.toMatrix(m, c.keepScale);
        EXPECT_NEAR(c.a, m.a, 1e-6f);
        EXPECT_NEAR(c.b, m.b, 1e-6f);
        EXPECT_NEAR(c.c, m.c, 1e-6f);
        EXPECT_NEAR(c.d, m.d, 1e-6f);
        EXPECT_EQ(c.tx, m.tx);
        EXPECT_EQ(c.ty, m.ty);
    }
    // A default Matrix is expected to hold zeros, not the identity, whose sum would be 2.
    Matrix zero;
    EXPECT_EQ(0.f, zero.a + zero.b + zero.c + zero.d + zero.tx + zero.ty);
}

TEST(TransformTest, ReexpressesAPoseRelativeToItsParent)
{
    struct Case
    {
        Transform child;
        Transform parent;
        Transform expected;
    };
    const float quarter = 1.5707964f;
    // In the second row the offset (10, 20) is divided by the parent's scales (2, 4), giving (5,
    // 5). In the third, -3 - 3 = -6 is brought back into half a turn by adding a full one, giving
    // 0.2832.
    const Case cases[] = {
        {transformTestPose(10, 0, 0, 0, 1, 1), transformTestPose(10, 0, quarter, quarter, 1, 1), transformTestPose(0, 0, -quarter, -quarter, 1, 1)},
        {transformTestPose(10, 20, 0, 0, 5, 7), transformTestPose(0, 0, 0, 0, 2, 4), transformTestPose(5, 5, 0, 0, 5, 7)}, // scales stay
        {transformTestPose(0, 0, -3, -3, 1, 1), transformTestPose(0, 0, 3, 3, 1, 1), transformTestPose(0, 0, 0.28318548f, 0.28318548f, 1, 1)},
        {transformTestPose(3, 4, 0.5f, 0.25f, 1, 1), Transform(), transformTestPose(3, 4, 0.5f, 0.25f, 1, 1)},
    };
    for (const Case& c : cases) {
        Transform t = c.child;
        t.transformWith(c.parent);
        EXPECT_NEAR(c.expected.x, t.x, 1e-5f);
        EXPECT_NEAR(c.expected.y, t.y, 1e-5f);
        EXPECT_NEAR(c.expected.skewX, t.skewX, 1e-6f);
        EXPECT_NEAR(c.expected.skewY, t.skewY, 1e-6f);
        EXPECT_EQ(c.expected.scaleX, t.scaleX);
        EXPECT_EQ(c.expected.scaleY, t.scaleY);
    }
}
