#pragma once
// The generic 3D particle node: a blend function, one emitter, an ordered
// list of affectors and one renderer, with its particles in a recycling
// pool. Its own frame hands every live particle to the emitter and then to
// each affector; emission and expiry belong to subclasses, which fill the
// pool up to the quota once. Main thread only.

#include "kite/2d/Layer.h"
#include "kite/2d/Node.h"
#include "kite/base/Types.h"
#include "kite/particle3d/core/ParticleSystemContext.h"

#include <cstdint>
#include <vector>

namespace kite {

class Particle3DAffector;
class Particle3DEmitter;
class Particle3DRender;

class ParticleSystem3D : public Node, public BlendProtocol, public virtual ParticleSystemContext
{
public:
    enum class State : int32_t
    {
        Stopped = 0,
        Running = 1,
        Paused = 2,
    };

    // The largest particle quota a system takes: the pool makes one heap
    // record per particle up front.
    static constexpr unsigned int MAX_PARTICLE_QUOTA = 16384;

    void update(float delta) override;
    // Draws through the renderer when there are live particles and a renderer.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    Node* getNode() override { return this; }
    const Node* getNode() const override { return this; }

    virtual void startParticleSystem();
    void stopParticleSystem() override;
    virtual void pauseParticleSystem();
    virtual void resumeParticleSystem();
    // Live particles; 0 in the base.
    int getAliveParticleCount() const override;

    State getState() const { return _state; }

    // The same emitter again changes nothing; null clears the slot.
    void setEmitter(Particle3DEmitter* emitter);
    Particle3DEmitter* getEmitter() const { return _emitter; }
    // The same renderer again changes nothing; null clears the slot.
    void setRender(Particle3DRender* render);
    Particle3DRender* getRender() const { return _render; }

    // Null and an affector already attached are ignored.
    void addAffector(Particle3DAffector* affector);
    // False (and a log line) for an index outside the list.
    bool removeAffector(int index);
    void removeAllAffector();
    const std::vector<Particle3DAffector*>& getAffectors() const { return _affectors; }

    // False (and a log line, the quota unchanged) above MAX_PARTICLE_QUOTA.
    bool setParticleQuota(unsigned int quota);
    unsigned int getParticleQuota() const override { return _particleQuota; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    bool isKeepLocal() const override { return _keepLocal; }
    void setEnabled(bool enabled) override { _isEnabled = enabled; }
    bool isEnabled() const override { return _isEnabled; }

    ParticlePool& getParticlePool() override { return _particlePool; }
    const ParticlePool& getParticlePool() const override { return _particlePool; }

protected:
    ParticleSystem3D();
    ~ParticleSystem3D() override;

    State _state;
    Particle3DEmitter* _emitter;
    std::vector<Particle3DAffector*> _affectors;
    Particle3DRender* _render;
    ParticlePool _particlePool;
    unsigned int _particleQuota;
    BlendFunc _blend;
    bool _keepLocal;
    bool _isEnabled;
};

} // namespace kite
