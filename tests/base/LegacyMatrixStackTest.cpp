/*
 * Checks that the free kmGL functions act on the matrix stacks held by the Director singleton,
 * writing through them and reading back through Director::getMatrix. The singleton outlives the
 * test, so its stacks are reset at both ends.
 */
#include "kite/director/Director.h"
#include "kite/base/LegacyMatrixStack.h"

#include <gtest/gtest.h>

using namespace kite;

static bool legacyMatrixStackIsIdentity(const Mat4& m)
{
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != Mat4::IDENTITY.m[i])
            return false;
    return true;
}

TEST(LegacyMatrixStackTest, ActsOnTheModelViewStackOfTheDirector)
{
    Director* director = Director::getInstance();
    director->resetMatrixStack();
    EXPECT_EQ(currentActiveStackType, MATRIX_STACK_TYPE::STACK_MODELVIEW);

    Mat4 scale;
    Mat4::createScale(2, 2, 2, &scale);
    kmGLPushMatrix();
    kmGLLoadMatrix(&scale);
    kmGLTranslatef(1, 2, 3);

    // The translation is on the right: it applies to a point before the scale.
    Vec3 p;
    director->getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW).transformVector(0, 0, 0, 1, &p);
    // The origin is moved to (1, 2, 3) and then doubled; with the factors swapped it would stay at
    // (1, 2, 3).
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 4);
    EXPECT_FLOAT_EQ(p.z, 6);
    EXPECT_TRUE(legacyMatrixStackIsIdentity(director->getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION)));

    kmGLPopMatrix();
    EXPECT_TRUE(legacyMatrixStackIsIdentity(director->getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW)));
    director->resetMatrixStack();
}
