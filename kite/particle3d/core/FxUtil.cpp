/*
 * Random draws and vector rotations for particle directions, where a rotation goes from axis and
 * angle through a quaternion to a matrix.
 */
#include "kite/particle3d/core/FxUtil.h"

#include "kite/math/Mat4.h"
#include "kite/math/Quaternion.h"

#include <cstdlib>

namespace kite {

namespace {

Vec3 fxUtilRotated(const Vec3& v, const Vec3& axis, float angle)
{
    Quaternion q;
    Quaternion::createFromAxisAngle(axis, angle, &q);
    return FxUtil::rotated(q, v);
}

} // namespace

float FxUtil::randomUnit()
{
    return static_cast<float>(std::rand()) * (1.f / 2147483648.f);
}

Vec3 FxUtil::rotated(const Quaternion& q, const Vec3& v)
{
    Mat4 rotation;
    Mat4::createRotation(q, &rotation);
    Vec3 result;
    rotation.transformVector(v, &result);
    return result;
}

Vec3 FxUtil::perpendicular(const Vec3& v)
{
    Vec3 p;
    Vec3::cross(v, Vec3(1.f, 0.f, 0.f), &p);
    // A v along the x axis makes this cross product vanish, so the y axis takes over.
    if (p.dot(p) < 1e-12f)
        Vec3::cross(v, Vec3(0.f, 1.f, 0.f), &p);
    p.normalize();
    return p;
}

Vec3 FxUtil::randomDeviant(const Vec3& src, float angle, const Vec3& up)
{
    Vec3 newUp = up == Vec3(0.f, 0.f, 0.f) ? perpendicular(src) : up;
    const float u = randomUnit();
    const float spin = static_cast<float>(static_cast<double>(u) * 3.14159265358979323846 * 2.0);
    // The spin picks the side to which src will lean, and the second turn sets how far. A draw of
    // 0.25 spins the axis by a quarter turn.
    newUp = fxUtilRotated(newUp, src, spin);
    return fxUtilRotated(src, newUp, angle);
}

} // namespace kite
