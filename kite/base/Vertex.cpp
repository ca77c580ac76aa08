#include "kite/base/Vertex.h"

#include <algorithm>
#include <cmath>

namespace kite {

namespace {

// Joints sharper than 70 degrees are offset perpendicular to the bisector,
// joints up to 170 degrees along the bisector itself.
constexpr float kSharpJoint = 1.2217305f;
constexpr float kWideJoint = 2.9670596f;

Vec2 perpendicular(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

} // namespace

void ktVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices,
                           unsigned int offset, unsigned int count)
{
    const unsigned int n = offset + count;
    if (n <= 1)
        return;

    const float halfStroke = stroke * 0.5f;
    for (unsigned int i = offset; i < n; ++i) {
        const Vec2& p = points[i];
        Vec2 direction;
        if (i == 0) {
            direction = perpendicular((p - points[1]).getNormalized());
        } else if (i == n - 1) {
            direction = perpendicular((points[n - 2] - p).getNormalized());
        } else {
            const Vec2 u = (points[i + 1] - p).getNormalized();
            const Vec2 v = (points[i - 1] - p).getNormalized();
            // Rounding can push the product of unit vectors past +-1; acosf would give NaN.
            const float cosine = std::max(-1.0f, std::min(1.0f, u.x * v.x + u.y * v.y));
            const float angle = std::acos(cosine);
            const Vec2 middle = (u + v) / 2.0f;
            if (angle < kSharpJoint)
                direction = perpendicular(middle.getNormalized());
            else if (angle < kWideJoint)
                direction = middle.getNormalized();
            else
                direction = perpendicular((points[i + 1] - points[i - 1]).getNormalized());
        }
        vertices[2 * i] = p + direction * halfStroke;
        vertices[2 * i + 1] = p - direction * halfStroke;
    }

    // Swap a pair when its diagonals do not cross inside the segment, so that
    // consecutive pairs form a strip without a twist.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i + 1 < n; ++i) {
        const Vec2 a = vertices[2 * i];
        const Vec2 b = vertices[2 * i + 1];
        const Vec2 c = vertices[2 * i + 2];
        const Vec2 d = vertices[2 * i + 3];
        float s = 0.0f;
        const bool crossed = ktVertexLineIntersect(a.x, a.y, d.x, d.y, b.x, b.y, c.x, c.y, &s);
        if (!crossed || s < 0.0f || s > 1.0f) {
            vertices[2 * i + 2] = d;
            vertices[2 * i + 3] = c;
        }
    }
}

bool ktVertexLineIntersect(float ax, float ay, float bx, float by,
                           float cx, float cy, float dx, float dy, float* t)
{
    if ((ax == bx && ay == by) || (cx == dx && cy == dy))
        return false;

    // Move A to the origin and rotate so that B lies on the positive x axis.
    bx -= ax;
    by -= ay;
    cx -= ax;
    cy -= ay;
    dx -= ax;
    dy -= ay;

    const float length = std::sqrt(bx * bx + by * by);
    const float cosine = bx / length;
    const float sine = by / length;

    const float rotatedCx = cx * cosine + cy * sine;
    const float rotatedCy = cy * cosine - cx * sine;
    const float rotatedDx = dx * cosine + dy * sine;
    const float rotatedDy = dy * cosine - dx * sine;

    if (rotatedCy == rotatedDy)
        return false;

    *t = (rotatedDx + (rotatedCx - rotatedDx) * rotatedDy / (rotatedDy - rotatedCy)) / length;
    return true;
}

} // namespace kite
