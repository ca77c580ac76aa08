#pragma once
// Pulls particles towards the affector's world position, weaker with
// distance (1 / distance).

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxGravityAffector : public FxAffector
{
public:
    static FxGravityAffector* create();

    void setGravity(float gravity) { _gravity = gravity; }
    float getGravity() const { return _gravity; }

    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxGravityAffector();
    ~FxGravityAffector() override;

    float _gravity;
};

} // namespace kite
