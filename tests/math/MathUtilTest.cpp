#include <gtest/gtest.h>

#include <cstring>

#include "kite/math/MathUtil.h"

using kite::MathUtil;

namespace {
// Column-major storage of the rows (1 2 3 4)(5 6 7 8)(9 10 11 12)(13 14 15 16).
const float kA[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
} // namespace

TEST(MathUtilTest, ScalarProduct)
{
    float out[16];
    MathUtil::multiplyMatrix(kA, -0.5f, out);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i], kA[i] * -0.5f);
    }
    float inPlace[16];
    std::memcpy(inPlace, kA, sizeof(kA));
    MathUtil::multiplyMatrix(inPlace, 2.0f, inPlace);
    EXPECT_EQ(inPlace[15], 32.0f);
}

TEST(MathUtilTest, MatrixProductColumnRule)
{
    // Column j of the result is the sum over k of column k of m1 times m2[4j + k].
    const float m2[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 2, 3, 0, 1};
    float out[16];
    MathUtil::multiplyMatrix(kA, m2, out);
    // Column 0 = column 0 of m1; column 1 = column 2; column 2 = column 1;
    // column 3 = 2 col0 + 3 col1 + col3.
    const float expected[16] = {1, 5, 9, 13, 3, 7, 11, 15, 2, 6, 10, 14,
                                2 * 1 + 3 * 2 + 4, 2 * 5 + 3 * 6 + 8, 2 * 9 + 3 * 10 + 12, 2 * 13 + 3 * 14 + 16};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i], expected[i]) << i;
    }
    // Both operands alias the destination.
    float self[16];
    std::memcpy(self, kA, sizeof(kA));
    MathUtil::multiplyMatrix(self, self, self);
    // Rows of A^2: (90 100 110 120)(202 228 254 280)...
    EXPECT_EQ(self[0], 90);
    EXPECT_EQ(self[4], 100);
    EXPECT_EQ(self[1], 202);
    EXPECT_EQ(self[15], 600);
}

TEST(MathUtilTest, TransposeInPlace)
{
    float m[16];
    std::memcpy(m, kA, sizeof(kA));
    MathUtil::transposeMatrix(m, m);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], i + 1);
    }
}

TEST(MathUtilTest, TransformVec4StoresThreeOrFour)
{
    float dst3[4] = {0, 0, 0, -7};
    MathUtil::transformVec4(kA, 1, 0, -1, 2, dst3);
    // Rows dotted with (1, 0, -1, 2).
    EXPECT_EQ(dst3[0], 1 - 3 + 8);
    EXPECT_EQ(dst3[1], 5 - 7 + 16);
    EXPECT_EQ(dst3[2], 9 - 11 + 24);
    EXPECT_EQ(dst3[3], -7); // the fourth component is not stored

    float v[4] = {1, 0, -1, 2};
    MathUtil::transformVec4(kA, v, v);
    EXPECT_EQ(v[0], 6);
    EXPECT_EQ(v[1], 14);
    EXPECT_EQ(v[2], 22);
    EXPECT_EQ(v[3], 13 - 15 + 32);
}

TEST(MathUtilTest, CrossAliasing)
{
    float a[3] = {1, 2, 3};
    const float b[3] = {4, 5, 6};
    MathUtil::crossVec3(a, b, a);
    EXPECT_EQ(a[0], -3);
    EXPECT_EQ(a[1], 6);
    EXPECT_EQ(a[2], -3);
    float c[3] = {0, 0, 1};
    MathUtil::crossVec3(c, c, c);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 0);
}
