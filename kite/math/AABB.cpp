#include "kite/math/AABB.h"

#include <algorithm>

namespace kite {

namespace {

constexpr float kEmptyMin = 99999.0f;
constexpr float kEmptyMax = -99999.0f;

} // namespace

AABB::AABB()
{
    reset();
}

AABB::AABB(const Vec3& min, const Vec3& max)
    : _min(min)
    , _max(max)
{}

void AABB::set(const Vec3& min, const Vec3& max)
{
    _min = min;
    _max = max;
}

void AABB::reset()
{
    _min.set(kEmptyMin, kEmptyMin, kEmptyMin);
    _max.set(kEmptyMax, kEmptyMax, kEmptyMax);
}

bool AABB::holdsNothing() const
{
    return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z;
}

void AABB::getCorners(Vec3* dst) const
{
    dst[0].set(_min.x, _max.y, _max.z);
    dst[1].set(_min.x, _min.y, _max.z);
    dst[2].set(_max.x, _min.y, _max.z);
    dst[3].set(_max.x, _max.y, _max.z);
    dst[4].set(_max.x, _max.y, _min.z);
    dst[5].set(_max.x, _min.y, _min.z);
    dst[6].set(_min.x, _min.y, _min.z);
    dst[7].set(_min.x, _max.y, _min.z);
}

bool AABB::intersects(const AABB& aabb) const
{
    // An empty box meets nothing, however far its sentinel corners reach.
    if (holdsNothing() || aabb.holdsNothing())
        return false;

    auto axisOverlaps = [](float minA, float maxA, float minB, float maxB) {
        return (minA >= minB && minA <= maxB) || (minB >= minA && minB <= maxA);
    };
    return axisOverlaps(_min.x, _max.x, aabb._min.x, aabb._max.x) && axisOverlaps(_min.y, _max.y, aabb._min.y, aabb._max.y) && axisOverlaps(_min.z, _max.z, aabb._min.z, aabb._max.z);
}

bool AABB::containPoint(const Vec3& point) const
{
    return point.x >= _min.x && point.x <= _max.x && point.y >= _min.y && point.y <= _max.y && point.z >= _min.z && point.z <= _max.z;
}

void AABB::merge(const AABB& box)
{
    // Merging with an empty box keeps the other one exactly, so coordinates
    // beyond the sentinels are never clamped to them.
    if (box.holdsNothing())
        return;
    if (holdsNothing()) {
        *this = box;
        return;
    }
    _min.set(std::min(_min.x, box._min.x), std::min(_min.y, box._min.y), std::min(_min.z, box._min.z));
    _max.set(std::max(_max.x, box._max.x), std::max(_max.y, box._max.y), std::max(_max.z, box._max.z));
}

void AABB::updateMinMax(const Vec3* points, long count)
{
    for (long i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        if (holdsNothing()) {
            // The first point into an empty box sets both corners.
            _min = p;
            _max = p;
            continue;
        }
        if (p.x < _min.x)
            _min.x = p.x;
        if (p.y < _min.y)
            _min.y = p.y;
        if (p.z < _min.z)
            _min.z = p.z;
        if (p.x > _max.x)
            _max.x = p.x;
        if (p.y > _max.y)
            _max.y = p.y;
        if (p.z > _max.z)
            _max.z = p.z;
    }
}

void AABB::transform(const Mat4& mat)
{
    // The sentinel corners of an empty box are no real extent: it stays empty.
    if (holdsNothing())
        return;

    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& corner : corners)
        mat.transformVector(corner.x, corner.y, corner.z, 1.0f, &corner);

    reset();
    updateMinMax(corners, 8);
}

} // namespace kite
