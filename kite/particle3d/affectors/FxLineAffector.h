#pragma once
// At fixed time steps, moves about half of the particles part of the way
// towards a random point beside their original position, sideways to the
// end vector; the frame's first particle is never moved.

#include "kite/particle3d/core/FxAffector.h"

namespace kite {

class FxLineAffector : public FxAffector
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

    float _maxDeviation;
    float _scaledMaxDeviation;
    Vec3 _end;
    float _timeSinceLastUpdate;
    float _timeStep;
    float _drift;
    float _oneMinusDrift;
    bool _update;
    bool _first;
};

} // namespace kite
