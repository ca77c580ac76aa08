#pragma once
// Holds the radius within which particles would match the velocity of their neighbours; particles are
// left as they are.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxVelocityMatchingAffector : public FxAffector
{
public:
    static FxVelocityMatchingAffector* create();

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxVelocityMatchingAffector();
    ~FxVelocityMatchingAffector() override;

    float _radius;
};

} // namespace kite
