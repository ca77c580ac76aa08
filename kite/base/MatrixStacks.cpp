/*
 * Keeps each stack's current matrix at the back of a vector. The calls that change one stack find
 * its vector through stackFor and do nothing when that returns null, while getMatrix picks the
 * vector itself. The constructor pushes one identity on each stack and popMatrix never removes the
 * last matrix, which is why back() is called without an empty check.
 */
#include "kite/base/MatrixStacks.h"

namespace kite {

MatrixStacks::MatrixStacks()
{
    initMatrixStack();
}

void MatrixStacks::initMatrixStack()
{
    _modelViewStack.clear();
    _projectionStack.clear();
    _textureStack.clear();
    _modelViewStack.push_back(Mat4::IDENTITY);
    _projectionStack.push_back(Mat4::IDENTITY);
    _textureStack.push_back(Mat4::IDENTITY);
}

void MatrixStacks::resetMatrixStack()
{
    initMatrixStack();
}

std::vector<Mat4>* MatrixStacks::stackFor(MATRIX_STACK_TYPE type)
{
    switch (type) {
    case MATRIX_STACK_TYPE::STACK_MODELVIEW:
        return &_modelViewStack;
    case MATRIX_STACK_TYPE::STACK_PROJECTION:
        return &_projectionStack;
    case MATRIX_STACK_TYPE::STACK_TEXTURE:
        return &_textureStack;
    }
    // Reached only by a value cast to the enum that matches none of its enumerators.
    return nullptr;
}

void MatrixStacks::pushMatrix(MATRIX_STACK_TYPE type)
{
    if (std::vector<Mat4>* stack = stackFor(type)) {
        // Copy first: push_back may reallocate under a reference to back().
        const Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void MatrixStacks::pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (std::vector<Mat4>* stack = stackFor(type)) {
        // Copy first: mat may be an element that push_back moves.
        const Mat4 copy = mat;
        stack->push_back(copy);
    }
}

void MatrixStacks::popMatrix(MATRIX_STACK_TYPE type)
{
    std::vector<Mat4>* stack = stackFor(type);
    // With two matrices the first pop leaves one, and a second pop changes nothing.
    if (stack && stack->size() > 1) {
        stack->pop_back();
    }
}

void MatrixStacks::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    if (std::vector<Mat4>* stack = stackFor(type)) {
        stack->back().setIdentity();
    }
}

void MatrixStacks::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (std::vector<Mat4>* stack = stackFor(type)) {
        stack->back() = mat;
    }
}

void MatrixStacks::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (std::vector<Mat4>* stack = stackFor(type)) {
        stack->back().multiply(mat);
    }
}

// The reference points into the vector: a later push may invalidate it, and a load on that stack
// changes the matrix it refers to.
const Mat4& MatrixStacks::getMatrix(MATRIX_STACK_TYPE type) const
{
    switch (type) {
    case MATRIX_STACK_TYPE::STACK_PROJECTION:
        return _projectionStack.back();
    case MATRIX_STACK_TYPE::STACK_TEXTURE:
        return _textureStack.back();
    default:
        return _modelViewStack.back();
    }
}

} // namespace kite
