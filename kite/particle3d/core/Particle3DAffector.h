#pragma once
// Base of the affectors of a 3D particle system: the owning system (set when
// the affector is attached) and an enabled flag. The generic system hands it
// every live particle each frame.

#include "kite/base/Ref.h"

namespace kite {

class Particle3D;
class ParticleSystemContext;

class Particle3DAffector : public Ref
{
public:
    Particle3DAffector();
    ~Particle3DAffector() override;

    virtual void updateAffector(Particle3D* particle, float deltaTime);

    void setParticleSystem(ParticleSystemContext* system) { _particleSystem = system; }
    ParticleSystemContext* getParticleSystem() const { return _particleSystem; }

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

protected:
    // Not a reference: the system owns the affector.
    ParticleSystemContext* _particleSystem;
    bool _enabled;
};

} // namespace kite
