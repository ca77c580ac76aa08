/*
 * Applies, combines and inverts 2-D affine transforms, and copies them to and from 16-float
 * matrices. The rectangle functions send four corners through the matching point function and pass
 * them to boundsOfCorners. The functions keep no state and return new values, except the two
 * matrix conversions, which write through a pointer.
 */
#include "kite/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace kite {

const AffineTransform AffineTransform::IDENTITY = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

Vec2 __KTPointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    const double x = point.x;
    const double y = point.y;
    return Vec2(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + t.tx),
                static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + t.ty));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& m)
{
    Vec3 result;
    m.transformVector(point.x, point.y, 0.0f, 1.0f, &result);
    return Vec2(result.x, result.y);
}

namespace {

// Starting from the first corner rather than from fixed limits keeps the result right for
// coordinates of any size.
Rect boundsOfCorners(const Vec2 (&corners)[4])
{
    float minX = corners[0].x, maxX = corners[0].x;
    float minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    // All four corners are needed because a rotation can make any of them the extreme one. A 2 by
    // 1 rectangle at the origin, turned by 90 degrees, becomes x -1, y 0, width 1, height 2.
    const Vec2 corners[4] = {
        __KTPointApplyAffineTransform(Vec2(left, bottom), t),
        __KTPointApplyAffineTransform(Vec2(right, bottom), t),
        __KTPointApplyAffineTransform(Vec2(left, top), t),
        __KTPointApplyAffineTransform(Vec2(right, top), t),
    };
    return boundsOfCorners(corners);
}

Rect RectApplyTransform(const Rect& rect, const Mat4& m)
{
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    const Vec2 corners[4] = {
        PointApplyTransform(Vec2(left, bottom), m),
        PointApplyTransform(Vec2(right, bottom), m),
        PointApplyTransform(Vec2(left, top), m),
        PointApplyTransform(Vec2(right, top), m),
    };
    return boundsOfCorners(corners);
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    // The shift passes through t's linear part: with a scale of 2 and tx = 10, translating by 3
    // gives 10 + 2 * 3 = 16, not 13.
    return {t.a, t.b, t.c, t.d,
            t.tx + t.a * tx + t.c * ty,
            t.ty + t.b * tx + t.d * ty};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle)
{
    const float sine = std::sin(angle);
    const float cosine = std::cos(angle);
    // The rotation turns about the origin before t acts, so t's translation stays as it is.
    return {t.a * cosine + t.c * sine,
            t.b * cosine + t.d * sine,
            t.c * cosine - t.a * sine,
            t.d * cosine - t.b * sine,
            t.tx, t.ty};
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // The order matters: scaling by 2 and then moving by 5 gives tx = 5, while moving first gives
    // 5 * 2 = 10.
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    // For a = d = 2 and tx = 6, k is 1/4, which gives a scale of 0.5 and tx = -3, so 14 goes back
    // to 4.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return {k * t.d, -k * t.b, -k * t.c, k * t.a,
            k * (t.c * t.ty - t.d * t.tx),
            k * (t.b * t.tx - t.a * t.ty)};
}

void CGAffineToGL(const AffineTransform& t, float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    // The linear part fills the first two columns and the translation the fourth, the same places
    // GLToCGAffine reads, so a round trip returns the same six values.
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[10] = 1.0f;
    m[12] = t.tx;
    m[13] = t.ty;
    m[15] = 1.0f;
}

void GLToCGAffine(const float* m, AffineTransform* t)
{
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

} // namespace kite
