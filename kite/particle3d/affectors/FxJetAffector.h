#pragma once
// Accelerates particles along their direction (along the emission direction
// for a particle standing still).

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxDynamicAttribute;

class FxJetAffector : public FxAffector
{
public:
    static FxJetAffector* create();

    // Takes ownership; the previous attribute is deleted.
    void setDynAcceleration(FxDynamicAttribute* dynAcceleration);
    FxDynamicAttribute* getDynAcceleration() const { return _dynAcceleration; }

    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxJetAffector();
    ~FxJetAffector() override;

    float _scaled;
    FxDynamicAttribute* _dynAcceleration;
};

} // namespace kite
