#pragma once
// The legacy matrix-stack calls: each acts on the Director's stack named by
// currentActiveStackType, which starts as (and stays) the model-view stack.

#include "kite/base/MatrixStacks.h"

namespace kite {

extern MATRIX_STACK_TYPE currentActiveStackType;

void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadMatrix(const Mat4* m);
// Multiplies the top by a translation on the right.
void kmGLTranslatef(float x, float y, float z);

} // namespace kite
