#pragma once
// The surface of a physics shape: how heavy it is, how it bounces and how it
// slides. Scripts hand it over as a table {density, restitution, friction}.

#include <limits>

namespace kite {

struct PhysicsMaterial
{
    float density = 0.0f;
    float restitution = 0.0f;
    float friction = 0.0f;

    PhysicsMaterial() = default;
    PhysicsMaterial(float aDensity, float aRestitution, float aFriction)
        : density(aDensity)
        , restitution(aRestitution)
        , friction(aFriction)
    {
    }
};

// An infinite mass, moment or density: the shape or body does not move.
const float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();

// The default material of shapes made on their own, and of the shapes the
// body create functions make.
const PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT(0.0f, 0.0f, 0.0f);
const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT(0.1f, 0.5f, 0.5f);

} // namespace kite
