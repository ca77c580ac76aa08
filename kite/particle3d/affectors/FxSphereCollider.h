#pragma once
// Keeps particles out of a sphere around the affector (or, with inner
// collision, inside it): a particle that reaches the surface bounces off it
// or is placed on it, and is flagged as collided.

#include "kite/particle3d/affectors/FxBaseCollider.h"
#include "kite/particle3d/affectors/FxSphere.h"

namespace kite {

// What a script sets on a sphere collider, copied whole to its copies.
struct FxSphereColliderAttributes
{
    float _radius = 0.f;
    bool _innerCollision = false;
};

class FxSphereCollider : public FxBaseCollider, protected FxSphereColliderAttributes
{
public:
    static const float DEFAULT_RADIUS;

    static FxSphereCollider* create();

    void setRadius(float radius);
    float getRadius() const { return _radius; }
    void setInnerCollision(bool innerCollision) { _innerCollision = innerCollision; }
    bool isInnerCollision() const { return _innerCollision; }
    const FxSphere& getSphere() const { return _sphere; }
    // The radius times the mean of the affector scale's components.
    float getScaledRadius() const;

    // v is the particle's offset from the centre and d its length.
    void calculateDirectionAfterCollision(FxParticle3D* particle, Vec3 v, float d);

    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxSphereCollider();
    ~FxSphereCollider() override;

    FxSphere _sphere;
    Vec3 _predictedPosition;
};

} // namespace kite
