#pragma once
// A light as the mesh commands take it, in the renderer's own terms: what one
// of the running scene's light nodes is when a command draws. The scene loop
// hands them over (MeshCommand::setLightSource); the renderer knows no nodes.

#include "kite/base/Types.h"
#include "kite/math/Vec3.h"

namespace kite {

struct MeshLight
{
    enum class Type
    {
        DIRECTIONAL,
        POINT,
        SPOT,
        AMBIENT,
    };

    Type type = Type::AMBIENT;
    bool enabled = true;
    // Matched against a mesh's light mask.
    unsigned int flag = 1;
    Color3B color;
    float intensity = 1.0f;
    // In the world: the position of point and spot lights, the direction
    // (not normalised) of directional and spot lights.
    Vec3 position;
    Vec3 direction;
    // Point and spot lights.
    float range = 0.0f;
    // Spot lights.
    float cosInnerAngle = 0.0f;
    float cosOuterAngle = 0.0f;
};

} // namespace kite
