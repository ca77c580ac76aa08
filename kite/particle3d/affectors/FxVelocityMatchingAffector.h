#pragma once
// Holds the radius within which particles would match the velocity of their neighbours; particles are
// left as they are.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

// What a script sets on a velocity matching affector, copied whole to its
// copies.
struct FxVelocityMatchingAffectorAttributes
{
    float _radius = 100.f;
};

class FxVelocityMatchingAffector : public FxAffector, protected FxVelocityMatchingAffectorAttributes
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
};

} // namespace kite
