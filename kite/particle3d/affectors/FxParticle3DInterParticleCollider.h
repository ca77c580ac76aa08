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

    void setAdjustment(float adjustment) { _adjustment = adjustment; }
    float getAdjustment() const { return _adjustment; }
    void setInterParticleCollisionResponse(InterParticleCollisionResponse response) { _interParticleCollisionResponse = response; }
    InterParticleCollisionResponse getInterParticleCollisionResponse() const { return _interParticleCollisionResponse; }

    void prepare() override;
    void unPrepare() override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxParticle3DInterParticleCollider();
    ~FxParticle3DInterParticleCollider() override;

    float _adjustment;
    InterParticleCollisionResponse _interParticleCollisionResponse;
};

} // namespace kite
