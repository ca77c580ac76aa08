#pragma once
// Carries the settings of particle-to-particle collisions; particles are
// left as they are.

#include "kite/particle3d/affectors/FxBaseCollider.h"

namespace kite {

class FxParticle3DInterParticleCollider : public FxBaseCollider
{
public:
    enum InterParticleCollisionResponse
    {
        IPCR_AVERAGE_VELOCITY = 0,
        IPCR_ANGLE_BASED_VELOCITY = 1,
    };

    static FxParticle3DInterParticleCollider* create();

    void setAdjustment(float adjustment) { _attributes.adjustment = adjustment; }
    float getAdjustment() const { return _attributes.adjustment; }
    void setInterParticleCollisionResponse(InterParticleCollisionResponse response) { _attributes.interParticleCollisionResponse = response; }
    InterParticleCollisionResponse getInterParticleCollisionResponse() const { return _attributes.interParticleCollisionResponse; }

    void prepare() override;
    void unPrepare() override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxParticle3DInterParticleCollider();
    ~FxParticle3DInterParticleCollider() override;

    // What a script sets on the collider besides the collider settings,
    // copied whole to its copies. A member rather than a base: it needs the
    // collider's own response type.
    struct Attributes
    {
        float adjustment = 1.f;
        InterParticleCollisionResponse interParticleCollisionResponse = IPCR_AVERAGE_VELOCITY;
    };
    Attributes _attributes;
};

} // namespace kite
