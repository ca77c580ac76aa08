#include "kite/math/AffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;

namespace {

const float kAffineTransformPi = 3.14159265358979f;

void expectTransform(const AffineTransform& expected, const AffineTransform& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.a, actual.a, tolerance);
    EXPECT_NEAR(expected.b, actual.b, tolerance);
    EXPECT_NEAR(expected.c, actual.c, tolerance);
    EXPECT_NEAR(expected.d, actual.d, tolerance);
    EXPECT_NEAR(expected.tx, actual.tx, tolerance);
    EXPECT_NEAR(expected.ty, actual.ty, tolerance);
}

void expectRectNear(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_NEAR(x, r.origin.x, 1e-5f);
    EXPECT_NEAR(y, r.origin.y, 1e-5f);
    EXPECT_NEAR(w, r.size.width, 1e-5f);
    EXPECT_NEAR(h, r.size.height, 1e-5f);
}

} // namespace

TEST(AffineTransformTest, PointApplication)
{
    // x' = a x + c y + tx, y' = b x + d y + ty.
    const AffineTransform t = {2, 3, 5, 7, 11, 13};
    const Vec2 p = __KTPointApplyAffineTransform(Vec2(1, 2), t);
    EXPECT_EQ(2 + 10 + 11.0f, p.x);
    EXPECT_EQ(3 + 14 + 13.0f, p.y);

    // Evaluated in double and rounded once: in float, 1e8 + 1 - 1e8 would lose the 1.
    const AffineTransform cancel = {1e8f, 0, 1, 1, -1e8f, 0};
    EXPECT_EQ(1.0f, __KTPointApplyAffineTransform(Vec2(1, 1), cancel).x);

    Mat4 m;
    Mat4::createTranslation(3, 4, 100, &m);
    const Vec2 moved = PointApplyTransform(Vec2(1, 2), m);
    EXPECT_EQ(4.0f, moved.x);
    EXPECT_EQ(6.0f, moved.y);
}

TEST(AffineTransformTest, RectBoundsUnderRotation)
{
    // Rotation by 90 degrees: (x, y) -> (-y, x).
    const AffineTransform quarter = {0, 1, -1, 0, 0, 0};
    expectRectNear(RectApplyAffineTransform(Rect(0, 0, 2, 1), quarter), -1, 0, 1, 2);

    const AffineTransform shifted = {1, 0, 0, 1, 5, -5};
    expectRectNear(RectApplyAffineTransform(Rect(1, 1, 2, 3), shifted), 6, -4, 2, 3);

    Mat4 rotation;
    Mat4::createRotation(Vec3(0, 0, 1), kAffineTransformPi / 2, &rotation);
    expectRectNear(RectApplyTransform(Rect(0, 0, 2, 1), rotation), -1, 0, 1, 2);

    // A 45-degree turn of the unit square spans sqrt(2) on both axes.
    const float s = std::sqrt(0.5f);
    const AffineTransform eighth = {s, s, -s, s, 0, 0};
    expectRectNear(RectApplyAffineTransform(Rect(0, 0, 1, 1), eighth), -s, 0, 2 * s, 2 * s);
}

TEST(AffineTransformTest, TranslateAndRotateApplyBeforeTheTransform)
{
    const AffineTransform scale2 = {2, 0, 0, 3, 10, 20};
    // Translation is scaled by the existing transform.
    expectTransform({2, 0, 0, 3, 12, 23}, AffineTransformTranslate(scale2, 1, 1));

    // Rotating the identity by 90 degrees gives a = cos, b = sin, c = -sin, d = cos.
    expectTransform({0, 1, -1, 0, 0, 0}, AffineTransformRotate(AffineTransform::IDENTITY, kAffineTransformPi / 2));
    // The translation stays put; the point (1, 0) first turns to (0, 1) then scales to (0, 3).
    const AffineTransform turned = AffineTransformRotate(scale2, kAffineTransformPi / 2);
    EXPECT_NEAR(10.0f, turned.tx, 1e-6f);
    EXPECT_NEAR(20.0f, turned.ty, 1e-6f);
    const Vec2 p = __KTPointApplyAffineTransform(Vec2(1, 0), turned);
    EXPECT_NEAR(10.0f, p.x, 1e-5f);
    EXPECT_NEAR(23.0f, p.y, 1e-5f);
}

TEST(AffineTransformTest, ConcatAppliesTheFirstThenTheSecond)
{
    const AffineTransform t = {1.5f, -2, 0.5f, 3, 4, -6};
    expectTransform(t, AffineTransformConcat(AffineTransform::IDENTITY, t), 0);
    expectTransform(t, AffineTransformConcat(t, AffineTransform::IDENTITY), 0);

    const AffineTransform move = {1, 0, 0, 1, 5, 0};
    const AffineTransform quarter = {0, 1, -1, 0, 0, 0};
    // Move then turn: (0, 0) -> (5, 0) -> (0, 5).
    const Vec2 p = __KTPointApplyAffineTransform(Vec2(0, 0), AffineTransformConcat(move, quarter));
    EXPECT_NEAR(0.0f, p.x, 1e-6f);
    EXPECT_NEAR(5.0f, p.y, 1e-6f);
    // Turn then move: (0, 0) -> (0, 0) -> (5, 0).
    const Vec2 q = __KTPointApplyAffineTransform(Vec2(0, 0), AffineTransformConcat(quarter, move));
    EXPECT_NEAR(5.0f, q.x, 1e-6f);
    EXPECT_NEAR(0.0f, q.y, 1e-6f);
}

TEST(AffineTransformTest, InvertUndoesTheTransform)
{
    const AffineTransform t = {2, 1, -1, 3, 4, -5};
    const AffineTransform inverse = AffineTransformInvert(t);
    expectTransform(AffineTransform::IDENTITY, AffineTransformConcat(t, inverse));
    expectTransform(AffineTransform::IDENTITY, AffineTransformConcat(inverse, t));

    // a d = b c: no check, the result is not finite.
    const AffineTransform singular = AffineTransformInvert({1, 2, 2, 4, 0, 0});
    EXPECT_FALSE(std::isfinite(singular.a));
    EXPECT_FALSE(std::isfinite(singular.d));
}

TEST(AffineTransformTest, MatrixRoundTrip)
{
    const AffineTransform t = {1, 2, 3, 4, 5, 6};
    float m[16];
    for (float& element : m)
        element = 99.0f;
    CGAffineToGL(t, m);
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], m[i]) << "element " << i;

    // Only elements 0, 1, 4, 5, 12 and 13 are read back.
    m[2] = m[8] = m[14] = 42.0f;
    AffineTransform back = {};
    GLToCGAffine(m, &back);
    expectTransform(t, back, 0);
}
