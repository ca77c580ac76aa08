#pragma once
// Direction helpers of the emitters.

#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"

namespace kite {

class FxUtil
{
public:
    // A unit vector perpendicular to v.
    static Vec3 perpendicular(const Vec3& v);
    // src turned by angle (radians) in a random direction around it (one
    // rand() draw); up (or, when it is zero, a perpendicular of src) gives
    // the axis of the turn before it is spun about src.
    static Vec3 randomDeviant(const Vec3& src, float angle, const Vec3& up);
    // u = rand() x 2^-31 in [0, 1), the draw of every random particle value.
    static float randomUnit();
    // 2u - 1 in [-1, 1).
    static float randomSigned() { return 2.f * randomUnit() - 1.f; }
    // v turned by the rotation q.
    static Vec3 rotated(const Quaternion& q, const Vec3& v);
};

} // namespace kite
