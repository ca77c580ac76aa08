#pragma once
// Base of the colliders: how a particle meets the obstacle (as a point or a
// box), what happens then (bounce or flow), friction and bounciness.

#include "kite/math/AABB.h"
#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxBaseCollider : public FxAffector
{
public:
    enum IntersectionType
    {
        IT_POINT = 0,
        IT_BOX = 1,
    };

    enum CollisionType
    {
        CT_NONE = 0,
        CT_BOUNCE = 1,
        CT_FLOW = 2,
    };

    void setIntersectionType(const IntersectionType& intersectionType) { _colliderAttributes.intersectionType = intersectionType; }
    IntersectionType getIntersectionType() const { return _colliderAttributes.intersectionType; }
    void setCollisionType(const CollisionType& collisionType) { _colliderAttributes.collisionType = collisionType; }
    CollisionType getCollisionType() const { return _colliderAttributes.collisionType; }
    void setFriction(float friction) { _colliderAttributes.friction = friction; }
    float getFriction() const { return _colliderAttributes.friction; }
    void setBouncyness(float bouncyness) { _colliderAttributes.bouncyness = bouncyness; }
    float getBouncyness() const { return _colliderAttributes.bouncyness; }

    // The axis-aligned box of the given size centred on position.
    void populateAlignedBox(AABB& box, const Vec3& position, float width, float height, float depth);
    // A visual particle's spin changes by (friction - 1), in a random sense.
    void calculateRotationSpeedAfterCollision(FxParticle3D* particle);

    void preUpdateAffector(float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxBaseCollider();
    ~FxBaseCollider() override;

    // What a script sets on a collider, copied whole to its copies. A member
    // rather than a base: it needs the collider's own enums.
    struct ColliderAttributes
    {
        float friction = 0.f;
        float bouncyness = 1.f;
        IntersectionType intersectionType = IT_POINT;
        CollisionType collisionType = CT_BOUNCE;
    };
    ColliderAttributes _colliderAttributes;
    // How far a unit direction moves a particle this frame.
    float _velocityScale;
};

} // namespace kite
