#pragma once
// The surface of a physics shape: how heavy it is, how it bounces and how it
// slides. Scripts hand it over as a table {density, restitution, friction}.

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

} // namespace kite
