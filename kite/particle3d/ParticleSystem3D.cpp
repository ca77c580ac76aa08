/*
 * Runs a particle node through its stopped, running and paused states and, on each running frame,
 * passes the pool's active particles through the emitter and then through the affectors in the
 * order they were added. Emitter, renderer and affectors are reference counted: storing one
 * retains it, and replacing, removing or destroying releases it. Nothing here puts particles into
 * the pool or counts them, so a subclass has to do both.
 */
#include "kite/particle3d/ParticleSystem3D.h"

#include "kite/base/Log.h"
#include "kite/particle3d/core/Particle3DAffector.h"
#include "kite/particle3d/core/Particle3DEmitter.h"
#include "kite/particle3d/core/Particle3DRender.h"

#include <algorithm>

namespace kite {

ParticleSystem3D::ParticleSystem3D()
    : _state(State::Stopped)
    , _emitter(nullptr)
    , _render(nullptr)
    , _particleQuota(0)
    , _blend(BlendFunc::ALPHA_NON_PREMULTIPLIED)
    , _keepLocal(false)
    , _isEnabled(true)
{
}

ParticleSystem3D::~ParticleSystem3D()
{
    removeAllAffector();
    if (_emitter)
        _emitter->release();
    if (_render)
        _render->release();
    // Subclasses destroy their particles; the pool's lists go with it.
}

void ParticleSystem3D::startParticleSystem()
{
    // A paused system gets past this check, so starting it notifies the renderer and schedules
    // again, while resumeParticleSystem only changes the state.
    if (_state == State::Running)
        return;
    if (_render)
        _render->notifyStart();
    scheduleUpdate();
    _state = State::Running;
}

void ParticleSystem3D::stopParticleSystem()
{
    if (_state == State::Stopped)
        return;
    if (_render)
        _render->notifyStop();
    unscheduleUpdate();
    _state = State::Stopped;
}

void ParticleSystem3D::pauseParticleSystem()
{
    // The node stays scheduled while paused; update returns early instead, so the particles are
    // left as they are until the state is Running again.
    if (_state == State::Running)
        _state = State::Paused;
}

void ParticleSystem3D::resumeParticleSystem()
{
    if (_state == State::Paused)
        _state = State::Running;
}

int ParticleSystem3D::getAliveParticleCount() const
{
    return 0;
}

void ParticleSystem3D::setEmitter(Particle3DEmitter* emitter)
{
    // Without this check, setting the current emitter again would release it before the retain
    // below and could destroy it.
    if (_emitter == emitter)
        return;
    if (_emitter)
        _emitter->release();
    _emitter = emitter;
    if (_emitter) {
        _emitter->setParticleSystem(this);
        _emitter->retain();
    }
}

void ParticleSystem3D::setRender(Particle3DRender* render)
{
    if (_render == render)
        return;
    if (_render)
        _render->release();
    _render = render;
    if (_render) {
        _render->setParticleSystem(this);
        _render->retain();
    }
}

void ParticleSystem3D::addAffector(Particle3DAffector* affector)
{
    // A second entry for the same affector would make update apply it twice to each particle.
    if (!affector || std::find(_affectors.begin(), _affectors.end(), affector) != _affectors.end())
        return;
    affector->setParticleSystem(this);
    affector->retain();
    _affectors.push_back(affector);
}

bool ParticleSystem3D::removeAffector(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= _affectors.size()) {
        log("ParticleSystem3D: no affector at index %d (there are %zu)", index, _affectors.size());
        return false;
    }
    Particle3DAffector* affector = _affectors[index];
    // Erasing keeps the others in order, which is the order update applies them in.
    _affectors.erase(_affectors.begin() + index);
    affector->release();
    return true;
}

void ParticleSystem3D::removeAllAffector()
{
    for (Particle3DAffector* affector : _affectors)
        affector->release();
    _affectors.clear();
}

bool ParticleSystem3D::setParticleQuota(unsigned int quota)
{
    // The limit itself is allowed: 16384 is stored, 16385 is refused.
    if (quota > MAX_PARTICLE_QUOTA) {
        log("ParticleSystem3D: particle quota %u is above the limit %u", quota, MAX_PARTICLE_QUOTA);
        return false;
    }
    _particleQuota = quota;
    return true;
}

void ParticleSystem3D::setBlendFunc(const BlendFunc& blendFunc)
{
    _blend = blendFunc;
}

const BlendFunc& ParticleSystem3D::getBlendFunc() const
{
    return _blend;
}

void ParticleSystem3D::update(float delta)
{
    if (_state != State::Running)
        return;
    for (Particle3D* particle = _particlePool.firstActiveData(); particle;
         particle = _particlePool.nextActiveData()) {
        if (_emitter)
            _emitter->updateEmitter(particle, delta);
        for (Particle3DAffector* affector : _affectors)
            affector->updateAffector(particle, delta);
    }
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // The base count is 0, so a class that does not override getAliveParticleCount never draws
    // here.
    if (getAliveParticleCount() > 0 && _render)
        _render->render(renderer, transform, this);
}

} // namespace kite
