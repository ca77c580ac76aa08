#pragma once
// What the particle families (emitters, affectors, renders, observers and
// event handlers, behaviours, listeners) reach of the script-driven system,
// one technique, that runs them: its derived transform and scale, default
// particle size, elapsed time, the pools of carried emitters and techniques
// with their quotas, its listeners, its parent and carrier systems, its
// emitters and affectors by name and forced emission. The system implements
// it; the families take it instead of the system's class.

#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"
#include "kite/particle3d/core/ParticleSystemContext.h"

#include <map>
#include <string>
#include <vector>

namespace kite {

class FxAffector;
class FxEmitter;
class FxListener;
class FxObserver;
class FxParticle3D;

class FxSystemContext : public virtual ParticleSystemContext
{
public:
    typedef std::map<std::string, ParticlePool> ParticlePoolMap;

    FxSystemContext* getFxContext() override { return this; }

    virtual const Vec3& getDerivedPosition() = 0;
    virtual const Quaternion& getDerivedOrientation() = 0;
    virtual const Vec3& getDerivedScale() = 0;
    virtual void rotationOffset(Vec3& pos) = 0;
    virtual bool makeParticleLocal(FxParticle3D* particle) = 0;

    virtual float getDefaultWidth() const = 0;
    virtual float getDefaultHeight() const = 0;
    virtual float getDefaultDepth() const = 0;
    virtual float getParticleSystemScaleVelocity() const = 0;
    virtual float getTimeElapsedSinceStart() const = 0;
    virtual void setMarkedForEmission(bool isMarked) = 0;

    virtual unsigned int getEmittedEmitterQuota() const = 0;
    virtual unsigned int getEmittedSystemQuota() const = 0;
    virtual const ParticlePoolMap& getEmittedEmitterParticlePool() const = 0;
    virtual const ParticlePoolMap& getEmittedSystemParticlePool() const = 0;

    // Listeners are not retained.
    virtual void addListener(FxListener* listener) = 0;
    virtual void removeListener(FxListener* listener) = 0;

    virtual FxEmitter* getEmitter(const std::string& name) const = 0;
    virtual const std::vector<FxEmitter*>& getEmitters() const = 0;
    virtual FxAffector* getAffector(const std::string& name) const = 0;
    virtual FxObserver* getObserver(const std::string& name) const = 0;
    virtual void forceEmission(FxEmitter* emitter, unsigned int requested) = 0;

    // The root system of this technique, or null.
    virtual FxSystemContext* getParentParticleSystem() const = 0;
    // The system whose technique particle carries this copy, or null.
    virtual FxSystemContext* getCarrierParticleSystem() const = 0;
    virtual bool isCarriedBy(const FxSystemContext* system) const = 0;

protected:
    FxSystemContext() = default;
    ~FxSystemContext() = default;
};

} // namespace kite
