#include "kite/math/Frustum.h"

#include "kite/math/Vec4.h"

namespace kite {

Frustum::Frustum()
    : _clipZ(true)
    , _initialized(false)
{}

void Frustum::createPlane(const Mat4& viewProjection)
{
    const float* m = viewProjection.m;
    // Row i of the column-major matrix: (m[i], m[4+i], m[8+i], m[12+i]).
    auto row = [m](int i) { return Vec4(m[i], m[4 + i], m[8 + i], m[12 + i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);

    auto setPlane = [this](int k, const Vec4& e) { _plane[k].initPlane(Vec3(-e.x, -e.y, -e.z), e.w); };
    setPlane(0, r3 + r0); // left
    setPlane(1, r3 - r0); // right
    setPlane(2, r3 + r1); // bottom
    setPlane(3, r3 - r1); // top
    setPlane(4, r3 + r2); // near
    setPlane(5, r3 - r2); // far
}

bool Frustum::isOutOfFrustum(const AABB& aabb) const
{
    if (!_initialized)
        return false;

    const int planeCount = _clipZ ? 6 : 4;
    for (int i = 0; i < planeCount; ++i) {
        const Vec3& normal = _plane[i]._normal;
        // The corner lying farthest against the normal: if even it is in front,
        // the whole box is.
        const Vec3 corner(normal.x < 0.0f ? aabb._max.x : aabb._min.x,
                          normal.y < 0.0f ? aabb._max.y : aabb._min.y,
                          normal.z < 0.0f ? aabb._max.z : aabb._min.z);
        if (_plane[i].getSide(corner) == PointSide::FRONT_PLANE)
            return true;
    }
    return false;
}

} // namespace kite
