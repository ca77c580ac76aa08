/*
 * Holds what the colliders share: the frame's velocity scale, the box built around a particle, and
 * the change of spin after a hit. preUpdateAffector must run before particles are tested, because
 * a collider predicts movement with the scale it sets.
 */
#include "kite/particle3d/affectors/FxBaseCollider.h"

#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

namespace kite {

FxBaseCollider::FxBaseCollider()
    : _velocityScale(1.f)
{
}

FxBaseCollider::~FxBaseCollider() {}

void FxBaseCollider::preUpdateAffector(float deltaTime)
{
    FxSystemContext* system = getFxParticleSystem();
    // With a system velocity scale of 2 and a frame of 0.5 seconds, a unit direction moves a
    // particle by 1.
    _velocityScale = (system ? system->getParticleSystemScaleVelocity() : 1.f) * deltaTime;
}

void FxBaseCollider::populateAlignedBox(AABB& box, const Vec3& position, float width, float height, float depth)
{
    const Vec3 half(0.5f * width, 0.5f * height, 0.5f * depth);
    box.set(position - half, position + half);
}

void FxBaseCollider::calculateRotationSpeedAfterCollision(FxParticle3D* particle)
{
    if (particle->particleType != FxParticle3D::PT_VISUAL)
        return;
    // Friction 0.25 gives -0.75 or 0.75 with about equal chance; friction 1 stops the spin.
    float factor = _colliderAttributes.friction - 1.f;
    if (FxUtil::randomUnit() > 0.5f)
        factor = -factor;
    particle->rotationSpeed *= factor;
    particle->zRotationSpeed *= factor;
}

void FxBaseCollider::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    // The cast is unchecked, so the target must be a collider.
    static_cast<FxBaseCollider*>(affector)->_colliderAttributes = _colliderAttributes;
}

} // namespace kite
