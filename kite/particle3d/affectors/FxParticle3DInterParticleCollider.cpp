/*
 * Stores an adjustment and a response type and passes them to copies; the prepare, unprepare and
 * update hooks have empty bodies.
 */
#include "kite/particle3d/affectors/FxParticle3DInterParticleCollider.h"

#include <new>

namespace kite {

FxParticle3DInterParticleCollider::FxParticle3DInterParticleCollider() {}

FxParticle3DInterParticleCollider::~FxParticle3DInterParticleCollider() {}

FxParticle3DInterParticleCollider* FxParticle3DInterParticleCollider::create()
{
    auto* affector = new (std::nothrow) FxParticle3DInterParticleCollider();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxParticle3DInterParticleCollider::prepare() {}

void FxParticle3DInterParticleCollider::unPrepare() {}

void FxParticle3DInterParticleCollider::updateFxAffector(FxParticle3D* /*particle*/, float /*deltaTime*/) {}

void FxParticle3DInterParticleCollider::copyAttributesTo(FxAffector* affector)
{
    FxBaseCollider::copyAttributesTo(affector);
    // static_cast makes no run-time test, so the target has to be of this class.
    static_cast<FxParticle3DInterParticleCollider*>(affector)->_attributes = _attributes;
}

} // namespace kite
