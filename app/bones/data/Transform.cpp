#include "app/bones/data/Transform.h"

#include "app/bones/data/BonesTypes.h"

#include <cmath>

namespace bones {

void Transform::toMatrix(Matrix& out, bool keepScale) const
{
    const double sx = keepScale ? scaleX : 1.0;
    const double sy = keepScale ? scaleY : 1.0;
    out.a = static_cast<float>(sx * std::cos(static_cast<double>(skewY)));
    out.b = static_cast<float>(sx * std::sin(static_cast<double>(skewY)));
    out.c = static_cast<float>(-sy * std::sin(static_cast<double>(skewX)));
    out.d = static_cast<float>(sy * std::cos(static_cast<double>(skewX)));
    out.tx = x;
    out.ty = y;
}

void Transform::transformWith(const Transform& parent)
{
    Matrix m;
    parent.toMatrix(m, true);
    const float n = 1.f / (m.a * m.d - m.b * m.c);
    const float a = m.d * n;
    const float b = -m.b * n;
    const float c = -m.c * n;
    const float d = m.a * n;
    const float tx = n * (m.c * m.ty - m.d * m.tx);
    const float ty = n * (m.b * m.tx - m.a * m.ty);
    const float oldX = x;
    const float oldY = y;
    x = a * oldX + c * oldY + tx;
    y = b * oldX + d * oldY + ty;
    // A parent that flattens its space (a scale of 0, skews a quarter turn
    // apart) has no inverse: the child collapses onto the parent's origin.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        x = 0.f;
        y = 0.f;
    }
    skewX = normalizeAngle(skewX - parent.skewX);
    skewY = normalizeAngle(skewY - parent.skewY);
}

} // namespace bones
