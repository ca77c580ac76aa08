#pragma once
// Base of the emitters of a 3D particle system: the owning system (set when
// the emitter is attached) and an enabled flag. The generic system hands it
// every live particle each frame.

#include "kite/base/Ref.h"

namespace kite {

class Particle3D;
class ParticleSystemContext;

class Particle3DEmitter : public Ref
{
public:
    Particle3DEmitter();
    ~Particle3DEmitter() override;

    virtual void updateEmitter(Particle3D* particle, float deltaTime);
    virtual void emit(int count);

    void setParticleSystem(ParticleSystemContext* system) { _particleSystem = system; }
    ParticleSystemContext* getParticleSystem() const { return _particleSystem; }

protected:
    // Not a reference: the system owns the emitter.
    ParticleSystemContext* _particleSystem;
    bool _enabled;
};

} // namespace kite
