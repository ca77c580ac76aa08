#pragma once
// Holds the radius within which particles would avoid each other; particles are
// left as they are.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

// What a script sets on a collision avoidance affector, copied whole to its
// copies.
struct FxCollisionAvoidanceAffectorAttributes
{
    float _radius = 100.f;
};

class FxCollisionAvoidanceAffector : public FxAffector, protected FxCollisionAvoidanceAffectorAttributes
{
public:
    static FxCollisionAvoidanceAffector* create();

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxCollisionAvoidanceAffector();
    ~FxCollisionAvoidanceAffector() override;
};

} // namespace kite
