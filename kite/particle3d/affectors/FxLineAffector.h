#pragma once
// At fixed time steps, moves about half of the particles part of the way
// towards a random point beside their original position, sideways to the
// end vector; the frame's first particle is never moved.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

// What a script sets on a line affector, copied whole to its copies.
struct FxLineAffectorAttributes
{
    float _maxDeviation = 1.f;
    Vec3 _end;
    float _timeStep = 0.1f;
    float _drift = 0.f;
    float _oneMinusDrift = 1.f;
};

class FxLineAffector : public FxAffector, protected FxLineAffectorAttributes
{
public:
    static const Vec3 DEFAULT_END;

    static FxLineAffector* create();

    void setMaxDeviation(float maxDeviation);
    float getMaxDeviation() const { return _maxDeviation; }
    void setEnd(const Vec3& end) { _end = end; }
    const Vec3& getEnd() const { return _end; }
    void setTimeStep(float timeStep) { _timeStep = timeStep; }
    float getTimeStep() const { return _timeStep; }
    void setDrift(float drift);
    float getDrift() const { return _drift; }

    // Recomputes the scaled deviation; the scale itself is not stored.
    void notifyRescaled(const Vec3& scale) override;
    void preUpdateAffector(float deltaTime) override;
    void firstParticleUpdate(FxParticle3D* particle, float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void postUpdateAffector(float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxLineAffector();
    ~FxLineAffector() override;

    float _scaledMaxDeviation;
    float _timeSinceLastUpdate;
    bool _update;
    bool _first;
};

} // namespace kite
