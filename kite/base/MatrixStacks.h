#pragma once
// The Director's three matrix stacks: model-view, projection and texture.
// Each stack always holds at least one matrix.

#include <vector>

#include "kite/math/Mat4.h"

namespace kite {

enum class MATRIX_STACK_TYPE : int
{
    STACK_MODELVIEW = 0,
    STACK_PROJECTION = 1,
    STACK_TEXTURE = 2,
};

class MatrixStacks
{
public:
    // Starts as initMatrixStack() leaves it.
    MatrixStacks();

    // Empty all three stacks, then push one identity on each.
    void initMatrixStack();
    void resetMatrixStack();

    // Operations on the top of one stack; a type other than the three above is ignored.
    void pushMatrix(MATRIX_STACK_TYPE type);
    // Pushes mat itself: pushMatrix then loadMatrix in one copy.
    void pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    // A stack holding a single matrix is left as it is.
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    // top := top x mat.
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);

    // Top of the projection or texture stack; the model-view top for any other type.
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;

private:
    std::vector<Mat4>* stackFor(MATRIX_STACK_TYPE type);

    std::vector<Mat4> _modelViewStack;
    std::vector<Mat4> _projectionStack;
    std::vector<Mat4> _textureStack;
};

} // namespace kite
