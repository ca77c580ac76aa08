/*
 * Each call looks up the current BaseContext's matrix stacks afresh and acts on the one
 * currentActiveStackType names, so assigning that variable redirects them together.
 */
#include "kite/base/LegacyMatrixStack.h"

#include "kite/base/BaseContext.h"

namespace kite {

MATRIX_STACK_TYPE currentActiveStackType = MATRIX_STACK_TYPE::STACK_MODELVIEW;

void kmGLPushMatrix()
{
    BaseContext::current()->getMatrixStacks().pushMatrix(currentActiveStackType);
}

void kmGLPopMatrix()
{
    BaseContext::current()->getMatrixStacks().popMatrix(currentActiveStackType);
}

void kmGLLoadMatrix(const Mat4* m)
{
    // The matrix is dereferenced untested, so callers must pass a non-null pointer.
    BaseContext::current()->getMatrixStacks().loadMatrix(currentActiveStackType, *m);
}

void kmGLTranslatef(float x, float y, float z)
{
    Mat4 translation;
    Mat4::createTranslation(x, y, z, &translation);
    BaseContext::current()->getMatrixStacks().multiplyMatrix(currentActiveStackType, translation);
}

} // namespace kite
