#pragma once
// Pulls particles towards the affector's world position, weaker with
// distance (1 / distance).

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

// What a script sets on a gravity affector, copied whole to its copies.
struct FxGravityAffectorAttributes
{
    float _gravity = 1.f;
};

class FxGravityAffector : public FxAffector, protected FxGravityAffectorAttributes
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
};

} // namespace kite
