#include "kite/particle3d/core/FxBehaviour.h"

namespace kite {

FxBehaviour::FxBehaviour()
    : _particleSystem(nullptr)
    , _behaviourScale(1.f, 1.f, 1.f)
{}

FxBehaviour::~FxBehaviour() {}

void FxBehaviour::notifyRescaled(const Vec3& scale)
{
    _behaviourScale = scale;
}

void FxBehaviour::prepare() {}

void FxBehaviour::unPrepare() {}

void FxBehaviour::updateBehaviour(FxParticle3D* /*particle*/, float /*deltaTime*/) {}

void FxBehaviour::initParticleForEmission(FxParticle3D* /*particle*/) {}

void FxBehaviour::initParticleForExpiration(FxParticle3D* /*particle*/, float /*timeElapsed*/) {}

void FxBehaviour::copyAttributesTo(FxBehaviour* behaviour)
{
    behaviour->_particleSystem = _particleSystem;
    behaviour->_behaviourType = _behaviourType;
    behaviour->_behaviourScale = _behaviourScale;
}

} // namespace kite
