#pragma once
// A constant force: added each frame scaled by the time step, or averaged
// with the direction.

#include "kite/particle3d/affectors/FxBaseForceAffector.h"

namespace kite {

class FxLinearForceAffector : public FxBaseForceAffector
{
public:
    static FxLinearForceAffector* create();

    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;

protected:
    FxLinearForceAffector();
    ~FxLinearForceAffector() override;
};

} // namespace kite
