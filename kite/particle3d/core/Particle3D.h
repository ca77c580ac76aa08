#pragma once
// One particle of a 3D particle system: a heap record owned by the pool that
// holds it. Subclasses add what their system needs.

#include "kite/math/Quaternion.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"

#include <map>
#include <string>

namespace kite {

class Particle3D
{
public:
    Particle3D();
    virtual ~Particle3D();

    Vec3 position;
    Quaternion orientation;
    Vec4 color;
    Vec2 lowerLeftUV;
    Vec2 upperRightUV;
    float width;
    float height;
    float depth;
    // Free slots for other components, not owned.
    std::map<std::string, void*> userProperties;
};

} // namespace kite
