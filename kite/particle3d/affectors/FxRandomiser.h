#pragma once
// Jitters particles: adds a random deviation to their direction, or to the
// position of particles that are not frozen, once a time step has passed.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

// What a script sets on a randomiser, copied whole to its copies; the time
// step is set on its own.
struct FxRandomiserAttributes
{
    float _maxDeviationX = 0.f;
    float _maxDeviationY = 0.f;
    float _maxDeviationZ = 0.f;
    bool _randomDirection = true;
};

class FxRandomiser : public FxAffector, protected FxRandomiserAttributes
{
public:
    static const Vec3 DEFAULT_MAX_DEVIATION;

    static FxRandomiser* create();

    void setMaxDeviationX(float maxDeviationX) { _maxDeviationX = maxDeviationX; }
    float getMaxDeviationX() const { return _maxDeviationX; }
    void setMaxDeviationY(float maxDeviationY) { _maxDeviationY = maxDeviationY; }
    float getMaxDeviationY() const { return _maxDeviationY; }
    void setMaxDeviationZ(float maxDeviationZ) { _maxDeviationZ = maxDeviationZ; }
    float getMaxDeviationZ() const { return _maxDeviationZ; }
    // Also counts the first step as already passed.
    void setTimeStep(float timeStep);
    float getTimeStep() const { return _timeStep; }
    void setRandomDirection(bool randomDirection) { _randomDirection = randomDirection; }
    bool isRandomDirection() const { return _randomDirection; }

    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void postUpdateAffector(float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxRandomiser();
    ~FxRandomiser() override;

    float _timeSinceLastUpdate;
    float _timeStep;
    bool _updateNow;
};

} // namespace kite
