#pragma once
// Kernels on raw float arrays behind Mat4 and the vector transforms.
// Matrices are 16 floats, column-major. Every kernel reads all of its inputs
// before writing dst, so dst may alias an input.

namespace kite {

class MathUtil
{
public:
    // dst := m * scalar, element by element.
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst := m1 x m2 (m2 applies to a vector first).
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // The product m (x, y, z, w); only its first three components are stored.
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // The product m v; all four components are stored.
    static void transformVec4(const float* m, const float* v, float* dst);
    // dst := a x b for 3-component vectors.
    static void crossVec3(const float* a, const float* b, float* dst);
};

} // namespace kite
