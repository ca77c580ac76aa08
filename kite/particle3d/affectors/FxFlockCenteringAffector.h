#pragma once
// Steers every particle towards the mean position of all particles in the
// previous frame (towards the affector while there were none).

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxFlockCenteringAffector : public FxAffector
{
public:
    static FxFlockCenteringAffector* create();

    const Vec3& getAverage() const { return _average; }

    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxFlockCenteringAffector();
    ~FxFlockCenteringAffector() override;

    Vec3 _sum;
    Vec3 _average;
    float _count;
};

} // namespace kite
