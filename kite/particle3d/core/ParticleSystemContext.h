#pragma once
// What the emitters, affectors and renders of a 3D particle system reach of
// the system that runs them: the system as a node, its particle pool and
// quota, its blend function. The system implements it; the families hold it
// and never the system's own class, so they sit below the system.

#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/particle3d/core/DataPool.h"
#include "kite/particle3d/core/Particle3D.h"

namespace kite {

class FxSystemContext;

typedef DataPool<Particle3D> ParticlePool;

class ParticleSystemContext
{
public:
    // The system as a node of the scene (its transform, children, name).
    virtual Node* getNode() = 0;
    virtual const Node* getNode() const = 0;
    // The script-driven side of the system, or null for a plain system.
    virtual FxSystemContext* getFxContext() { return nullptr; }

    virtual ParticlePool& getParticlePool() = 0;
    virtual const ParticlePool& getParticlePool() const = 0;
    virtual unsigned int getParticleQuota() const = 0;
    virtual int getAliveParticleCount() const = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
    virtual bool isKeepLocal() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual void stopParticleSystem() = 0;

protected:
    ParticleSystemContext() = default;
    ~ParticleSystemContext() = default;
};

// The script-driven side of system; null for null or a plain system.
inline FxSystemContext* fxContextOf(ParticleSystemContext* system)
{
    return system ? system->getFxContext() : nullptr;
}

} // namespace kite
