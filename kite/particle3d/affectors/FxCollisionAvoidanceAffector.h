#pragma once
// Holds the radius within which particles would avoid each other; particles are
// left as they are.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxCollisionAvoidanceAffector : public FxAffector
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

    float _radius;
};

} // namespace kite
