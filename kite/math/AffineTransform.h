#pragma once
// 2-D affine transforms and their conversion to and from 4x4 matrices.

#include "kite/math/Geometry.h"
#include "kite/math/Mat4.h"
#include "kite/math/Vec2.h"

namespace kite {

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform
{
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;
};

// The point through t, each coordinate evaluated in double precision and rounded once.
Vec2 __KTPointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// The point (x, y, 0) through m as a point (w = 1); x and y of the result.
Vec2 PointApplyTransform(const Vec2& point, const Mat4& m);

// Axis-aligned bounds of the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& m);

// The translation applied before t.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
// The rotation (radians) applied before t.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
// t1 applied first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// No check for a zero determinant: the result is then infinite or NaN.
AffineTransform AffineTransformInvert(const AffineTransform& t);

// Fills 16 floats column-major: the 2-D transform with m[10] = m[15] = 1, all others 0.
void CGAffineToGL(const AffineTransform& t, float* m);
// Reads a, b, c, d, tx, ty from elements 0, 1, 4, 5, 12, 13; the rest are ignored.
void GLToCGAffine(const float* m, AffineTransform* t);

} // namespace kite
