#include "kite/base/LegacyMatrixStack.h"

#include "kite/base/Director.h"

namespace kite {

MATRIX_STACK_TYPE currentActiveStackType = MATRIX_STACK_TYPE::STACK_MODELVIEW;

void kmGLPushMatrix()
{
    Director::getInstance()->pushMatrix(currentActiveStackType);
}

void kmGLPopMatrix()
{
    Director::getInstance()->popMatrix(currentActiveStackType);
}

void kmGLLoadMatrix(const Mat4* m)
{
    Director::getInstance()->loadMatrix(currentActiveStackType, *m);
}

void kmGLTranslatef(float x, float y, float z)
{
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    Director::getInstance()->multiplyMatrix(currentActiveStackType, translation);
}

} // namespace kite
