#pragma once
// Axis-aligned bounding box.

#include "kite/math/Mat4.h"
#include "kite/math/Vec3.h"

namespace kite {

class AABB
{
public:
    // The empty box: minimum (99999, 99999, 99999), maximum (-99999, -99999, -99999).
    AABB();
    AABB(const Vec3& min, const Vec3& max);
    AABB(const AABB& box) = default;
    AABB& operator=(const AABB& box) = default;

    void set(const Vec3& min, const Vec3& max);
    // Makes the box empty.
    void reset();

    // Eight corners: the face at maxZ counter-clockwise seen from +z, starting at
    // (minX, maxY), then the face at minZ starting at (maxX, maxY).
    void getCorners(Vec3* dst) const;

    bool intersects(const AABB& aabb) const;
    // Edges included.
    bool containPoint(const Vec3& point) const;

    // Grows the box to hold the other one as well.
    void merge(const AABB& box);
    // Grows the box to hold each point; a count of 0 or less does nothing.
    void updateMinMax(const Vec3* points, long count);
    // The axis-aligned box around this box transformed by mat (as points).
    void transform(const Mat4& mat);

    Vec3 _min;
    Vec3 _max;

private:
    // A box with a minimum above its maximum on some axis holds no point.
    bool holdsNothing() const;
};

} // namespace kite
