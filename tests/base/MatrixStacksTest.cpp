/*
 * Tests MatrixStacks on its own, as three separate stacks selected by a type argument. Several
 * tests lean on one rule: a pop on the last level leaves its matrix in place, so an extra pop
 * reveals whether a hidden level is still below. Matrices are compared byte for byte, with the
 * expected value built by the same calls as the stored one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kite/base/MatrixStacks.h"

using kite::Mat4;
using kite::MATRIX_STACK_TYPE;
using kite::MatrixStacks;

namespace {

const MATRIX_STACK_TYPE MV = MATRIX_STACK_TYPE::STACK_MODELVIEW;
const MATRIX_STACK_TYPE PROJ = MATRIX_STACK_TYPE::STACK_PROJECTION;
const MATRIX_STACK_TYPE TEX = MATRIX_STACK_TYPE::STACK_TEXTURE;
// Outside the three declared values 0 to 2, so it selects no stack of its own.
const MATRIX_STACK_TYPE BOGUS = static_cast<MATRIX_STACK_TYPE>(5);

// Bitwise and without tolerance: even 0.0 and -0.0 count as different, so an expected matrix has
// to come from the same arithmetic as the actual one.
bool matrixStacksSame(const Mat4& a, const Mat4& b)
{
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

Mat4 matrixStacksTranslation(float x, float y, float z)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

Mat4 scaling(float s)
{
    Mat4 m;
    Mat4::createScale(s, s, s, &m);
    return m;
}

} // namespace

TEST(MatrixStacksTest, TypeValues)
{
    // The tests fix the numbers themselves, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(MV), 0);
    EXPECT_EQ(static_cast<int>(PROJ), 1);
    EXPECT_EQ(static_cast<int>(TEX), 2);
}

TEST(MatrixStacksTest, StartsWithIdentityOnEachStack)
{
    MatrixStacks stacks;
    for (MATRIX_STACK_TYPE t : {MV, PROJ, TEX}) {
        EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(t), Mat4::IDENTITY));
        stacks.popMatrix(t); // never empties
        EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(t), Mat4::IDENTITY));
    }
}

TEST(MatrixStacksTest, StacksAreIndependent)
{
    MatrixStacks stacks;
    // Each stack gets a shift along its own axis, so a write that lands on the wrong stack is
    // visible.
    stacks.loadMatrix(MV, matrixStacksTranslation(1, 0, 0));
    stacks.loadMatrix(PROJ, matrixStacksTranslation(0, 2, 0));
    stacks.loadMatrix(TEX, matrixStacksTranslation(0, 0, 3));
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(MV), matrixStacksTranslation(1, 0, 0)));
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(PROJ), matrixStacksTranslation(0, 2, 0)));
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(TEX), matrixStacksTranslation(0, 0, 3)));
}

TEST(MatrixStacksTest, PushCopiesTopAndPopRestores)
{
    MatrixStacks stacks;
    const Mat4 a = matrixStacksTranslation(1, 2, 3);
    stacks.loadMatrix(PROJ, a);
    stacks.pushMatrix(PROJ);
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(PROJ), a));
    // Overwrites only the pushed copy; the matrix a below it is checked again once everything
    // above has been popped.
    stacks.loadIdentityMatrix(PROJ);
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(PROJ), Mat4::IDENTITY));
    // Many pushes (the storage grows) keep every level.
    for (int i = 0; i < 40; ++i) {
        // Each level gets its own x offset, so one that is lost or damaged while the storage grows
        // shows up on the way down.
        stacks.pushMatrix(PROJ);
        stacks.loadMatrix(PROJ, matrixStacksTranslation(float(i), 0, 0));
    }
    // Walks back from the top: 39 was loaded last and 0 first, with the identity from above
    // beneath them.
    for (int i = 39; i >= 0; --i) {
        EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(PROJ), matrixStacksTranslation(float(i), 0, 0)));
        stacks.popMatrix(PROJ);
    }
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(PROJ), Mat4::IDENTITY));
    stacks.popMatrix(PROJ);
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(PROJ), a));
    // The last matrix stays in place.
    stacks.popMatrix(PROJ);
    stacks.popMatrix(PROJ);
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(PROJ), a));
}

TEST(MatrixStacksTest, MultiplyPutsGivenMatrixOnTheRight)
{
    MatrixStacks stacks;
    const Mat4 m = matrixStacksTranslation(5, 0, 0);
    const Mat4 t = scaling(2);
    stacks.loadMatrix(MV, m);
    stacks.multiplyMatrix(MV, t);
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(MV), m * t));
    // M x T scales first: (1, 0, 0) -> (7, 0, 0), not (12, 0, 0).
    kite::Vec3 p;
    // The fourth argument, w = 1, lets the translation act on the point; with 0 only the scaling
    // would show.
    stacks.getMatrix(MV).transformVector(1, 0, 0, 1, &p);
    // 1 * 2 + 5 = 7, whereas the opposite order gives (1 + 5) * 2 = 12.
    EXPECT_FLOAT_EQ(p.x, 7.0f);
}

TEST(MatrixStacksTest, UnknownTypeIgnoredButReadsModelView)
{
    MatrixStacks stacks;
    const Mat4 mv = matrixStacksTranslation(1, 1, 1);
    stacks.loadMatrix(MV, mv);
    // Projection holds a different matrix, so the next check can tell which stack answered the
    // read.
    stacks.loadMatrix(PROJ, scaling(3));
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(BOGUS), mv));

    stacks.pushMatrix(BOGUS);
    stacks.loadMatrix(BOGUS, scaling(9));
    stacks.loadIdentityMatrix(BOGUS);
    stacks.multiplyMatrix(BOGUS, scaling(9));
    stacks.popMatrix(BOGUS);
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(MV), mv));
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(PROJ), scaling(3)));
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(TEX), Mat4::IDENTITY));
    // pushMatrix(5) added no level anywhere: one pop keeps the single matrix.
    stacks.popMatrix(MV);
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(MV), mv));
}

TEST(MatrixStacksTest, ResetLeavesOneIdentityEach)
{
    MatrixStacks stacks;
    for (MATRIX_STACK_TYPE t : {MV, PROJ, TEX}) {
        // Each stack ends with three levels, the identity, scaling(4) and a copy of it, so the
        // reset has levels to discard as well as a top to replace.
        stacks.pushMatrix(t);
        stacks.loadMatrix(t, scaling(4));
        stacks.pushMatrix(t);
    }
    stacks.resetMatrixStack();
    for (MATRIX_STACK_TYPE t : {MV, PROJ, TEX}) {
        EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(t), Mat4::IDENTITY));
        // Exactly one level: a pop after loading keeps the loaded matrix.
        stacks.loadMatrix(t, scaling(2));
        stacks.popMatrix(t);
        EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(t), scaling(2)));
    }
    // The loop left scaling(2) on the model-view stack, so an identity afterwards shows that
    // initMatrixStack replaced it.
    stacks.initMatrixStack();
    EXPECT_TRUE(matrixStacksSame(stacks.getMatrix(MV), Mat4::IDENTITY));
}
