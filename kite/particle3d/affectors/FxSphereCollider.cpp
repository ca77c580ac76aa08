/*
 * Tests each particle against a sphere, first where it is and then where its next step would take
 * it, and on a hit changes its position or direction by the collision type. The sphere object
 * supplies the centre, refreshed in preUpdateAffector before particles are tested, while the
 * radius used in the tests is the scaled one.
 */
#include "kite/particle3d/affectors/FxSphereCollider.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

const float FxSphereCollider::DEFAULT_RADIUS = 100.f;

FxSphereCollider::FxSphereCollider()
    : _predictedPosition(0.f, 0.f, 0.f)
{
    _radius = DEFAULT_RADIUS;
    _affectorType = "SphereCollider";
}

FxSphereCollider::~FxSphereCollider() {}

FxSphereCollider* FxSphereCollider::create()
{
    auto* affector = new (std::nothrow) FxSphereCollider();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxSphereCollider::setRadius(float radius)
{
    _radius = radius;
    _sphere.setRadius(radius);
}

float FxSphereCollider::getScaledRadius() const
{
    // The factor is slightly under a third, so radius 100 at scale 1 gives 99.99.
    return _radius * (_affectorScale.x + _affectorScale.y + _affectorScale.z) * 0.3333f;
}

void FxSphereCollider::preUpdateAffector(float deltaTime)
{
    FxBaseCollider::preUpdateAffector(deltaTime);
    _sphere.setCentre(getDerivedPosition());
}

void FxSphereCollider::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    _predictedPosition = particle->position + particle->direction * _velocityScale;
    // Only point intersection is handled; with another type particles pass unchanged.
    if (_colliderAttributes.intersectionType != IT_POINT)
        return;
    const float radius = getScaledRadius();
    const Vec3& centre = _sphere.getCentre();
    Vec3 v = particle->position - centre;
    float d = v.length();
    bool collision = false;
    // One comparison serves both modes: outer collision hits when d is at most the radius, inner
    // collision when d is greater.
    if ((d > radius) == _innerCollision) {
        // Already on the wrong side, so the last step is undone; v and d still describe the place
        // before this step back.
        particle->position -= particle->direction * _velocityScale;
        collision = true;
    } else {
        // With radius 10, a particle at distance 12 moving 3 inwards is predicted at 9 and
        // collides before it enters.
        v = _predictedPosition - centre;
        d = v.length();
        collision = (d > radius) == _innerCollision;
    }
    if (!collision)
        return;
    calculateDirectionAfterCollision(particle, v, d);
    calculateRotationSpeedAfterCollision(particle);
    particle->addEventFlags(FxParticle3D::PEF_COLLIDED);
}

void FxSphereCollider::calculateDirectionAfterCollision(FxParticle3D* particle, Vec3 v, float d)
{
    switch (_colliderAttributes.collisionType) {
    case CT_FLOW: {
        // At the centre there is no offset to place along: the particle goes
        // back the way it came, or up when it stands still.
        if (!(d > 1e-6f)) {
            v = -particle->direction;
            if (v == Vec3(0.f, 0.f, 0.f))
                v.set(0.f, 1.f, 0.f);
            d = v.length();
        }
        // Scales the offset to the radius: an offset of 9 along x with radius 10 places the
        // particle at 10 along x.
        particle->position = _sphere.getCentre() + v * (getScaledRadius() / d);
        break;
    }
    case CT_BOUNCE: {
        // The speed is saved because the reflection works on unit vectors. Direction (3, -4, 0)
        // against normal (0, 1, 0) becomes (0.6, 0.8, 0), and with bouncyness 0.5 ends as (1.5, 2,
        // 0).
        const float length = particle->direction.length();
        Vec3 n = v;
        n.normalize();
        Vec3 direction = particle->direction;
        direction.normalize();
        direction -= n * (2.f * direction.dot(n));
        particle->direction = direction * (length * _colliderAttributes.bouncyness);
        break;
    }
    default:
        break;
    }
}

void FxSphereCollider::copyAttributesTo(FxAffector* affector)
{
    FxBaseCollider::copyAttributesTo(affector);
    auto* target = dynamic_cast<FxSphereCollider*>(affector);
    if (!target)
        return;
    static_cast<FxSphereColliderAttributes&>(*target) = *this;
    target->_sphere = _sphere;
}

} // namespace kite
