#pragma once
// Pulls each particle to a fixed distance behind the particle processed
// just before it in the frame, so that the particles form a chain.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

// What a script sets on a particle follower, copied whole to its copies.
struct FxParticleFollowerAttributes
{
    float _minDistance = 0.f;
    float _maxDistance = 0.f;
};

class FxParticleFollower : public FxAffector, protected FxParticleFollowerAttributes
{
public:
    static const float DEFAULT_MAX_DISTANCE;
    static const float DEFAULT_MIN_DISTANCE;

    static FxParticleFollower* create();

    void setMinDistance(float minDistance) { _minDistance = minDistance; }
    float getMinDistance() const { return _minDistance; }
    void setMaxDistance(float maxDistance) { _maxDistance = maxDistance; }
    float getMaxDistance() const { return _maxDistance; }

    void firstParticleUpdate(FxParticle3D* particle, float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxParticleFollower();
    ~FxParticleFollower() override;

    Vec3 _positionPreviousParticle;
    bool _first;
};

} // namespace kite
