#pragma once
// Steers every particle towards the mean position of all particles in the
// previous frame (towards the affector while there were none), by a step
// the system's move cannot overshoot.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

// What a flock-centering affector carries from frame to frame (the sum and
// count of the particles it saw, and their mean), copied whole to its copies.
struct FxFlockCenteringAffectorAttributes
{
    Vec3 _sum {0.f, 0.f, 0.f};
    Vec3 _average {0.f, 0.f, 0.f};
    float _count = 0.f;
};

class FxFlockCenteringAffector : public FxAffector, protected FxFlockCenteringAffectorAttributes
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

    // The steering step of a frame of deltaTime: deltaTime, unless the
    // system's move (its scale times its velocity scale times the time)
    // would carry a particle past the mean by the steering alone; then the
    // step that carries it to the mean at most. A longer explicit step
    // diverges: the flock swings wider every frame until it leaves the
    // floats.
    float steeringStep(float deltaTime);

private:
    // The step for the frame time it was found for (found again each frame).
    float _steeringTime = -1.f;
    float _steeringStep = 0.f;
};

} // namespace kite
