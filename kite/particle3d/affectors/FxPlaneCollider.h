#pragma once
// Stops particles at a plane through the affector's position: they bounce
// off it or flow along it, and are flagged as collided. The plane is placed
// when the normal is set (as a unit vector), on a rescale and on a copy.

#include "kite/particle3d/affectors/FxBaseCollider.h"
#include "kite/particle3d/affectors/FxPlane.h"

namespace kite {

// What a script sets on a plane collider, copied whole to its copies.
struct FxPlaneColliderAttributes
{
    Vec3 _normal;
};

class FxPlaneCollider : public FxBaseCollider, protected FxPlaneColliderAttributes
{
public:
    static const Vec3 DEFAULT_NORMAL;

    static FxPlaneCollider* create();

    void setNormal(const Vec3& normal);
    const Vec3& getNormal() const { return _normal; }
    const FxPlane& getPlane() const { return _plane; }
    void calculateDirectionAfterCollision(FxParticle3D* particle, float deltaTime);

    void notifyRescaled(const Vec3& scale) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxPlaneCollider();
    ~FxPlaneCollider() override;

    Vec3 _predictedPosition;
    FxPlane _plane;
};

} // namespace kite
