/*
 * Computes products, transposes and cross products on bare float arrays for the math classes. The
 * functions keep no state; they check neither pointers nor lengths, so the caller must supply 16
 * floats per matrix.
 */
#include "kite/math/MathUtil.h"

// Portable scalar kernels. Each one computes into a local first so that dst
// may alias an input.

namespace kite {

// Writes directly without a local: element i depends on element i alone, so dst may equal m
// exactly but must not overlap it at an offset.
void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    for (int i = 0; i < 16; ++i) {
        dst[i] = m[i] * scalar;
    }
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    float product[16];
    // Column j of the result is the sum over k of column k of m1 times m2[4j + k].
    for (int j = 0; j < 4; ++j) {
        const float* b = m2 + 4 * j;
        for (int r = 0; r < 4; ++r) {
            product[4 * j + r] = m1[r] * b[0] + m1[4 + r] * b[1] + m1[8 + r] * b[2] + m1[12 + r] * b[3];
        }
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = product[i];
    }
}

void MathUtil::transposeMatrix(const float* m, float* dst)
{
    float t[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            t[4 * r + c] = m[4 * c + r];
        }
    }
    for (int i = 0; i < 16; ++i) {
        dst[i] = t[i];
    }
}

// Drops the fourth component and does not divide by it, so the w of a projection is lost here; dst
// needs room for three floats only.
void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst)
{
    const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[0] = rx;
    dst[1] = ry;
    dst[2] = rz;
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst)
{
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    const float rw = x * m[3] + y * m[7] + z * m[11] + w * m[15];
    dst[0] = rx;
    dst[1] = ry;
    dst[2] = rz;
    dst[3] = rw;
}

// The order sets the sign: (1, 0, 0) x (0, 1, 0) is (0, 0, 1), and the swapped order gives (0, 0,
// -1).
void MathUtil::crossVec3(const float* a, const float* b, float* dst)
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

} // namespace kite
