/*
 * Tests point particles against a plane and changes those that touch it or are about to cross it.
 * An update first looks for a hit, then changes direction or position by collision type, has the
 * rotation speed adjusted and flags the particle. The open side is the one the normal points to; a
 * distance of 0 or less counts as a hit.
 */
#include "kite/particle3d/affectors/FxPlaneCollider.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

const Vec3 FxPlaneCollider::DEFAULT_NORMAL(0.f, 0.f, 0.f);

FxPlaneCollider::FxPlaneCollider()
    : _predictedPosition(0.f, 0.f, 0.f)
{
    _normal = DEFAULT_NORMAL;
}

FxPlaneCollider::~FxPlaneCollider() {}

FxPlaneCollider* FxPlaneCollider::create()
{
    auto* affector = new (std::nothrow) FxPlaneCollider();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxPlaneCollider::setNormal(const Vec3& normal)
{
    // The bounce reflects about a unit normal; the plane itself is the same
    // for any length.
    _normal = normal;
    _normal.normalize();
    _plane.redefine(_normal, getDerivedPosition());
}

void FxPlaneCollider::notifyRescaled(const Vec3& /*scale*/)
{
    _plane.redefine(_normal, getDerivedPosition());
}

void FxPlaneCollider::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    // Looking one step ahead catches a particle before it crosses: at distance 0.1 with a step of
    // -0.3 it is predicted at -0.2 and collides now.
    _predictedPosition = particle->position + particle->direction * _velocityScale;
    bool collision = false;
    if (_colliderAttributes.intersectionType == IT_POINT) {
        if (_plane.getDistance(particle->position) <= 0.f) {
            // Already through: back to where it was before this frame.
            particle->position -= particle->direction * _velocityScale;
            collision = true;
        } else if (_plane.getDistance(_predictedPosition) <= 0.f) {
            collision = true;
        }
    } else if (_colliderAttributes.intersectionType == IT_BOX) {
        // A box is built but not tested against the plane: box particles
        // pass through.
        AABB box;
        populateAlignedBox(box, particle->position, particle->width, particle->height, particle->depth);
    }
    if (!collision)
        return;
    calculateDirectionAfterCollision(particle, deltaTime);
    calculateRotationSpeedAfterCollision(particle);
    particle->addEventFlags(FxParticle3D::PEF_COLLIDED);
}

void FxPlaneCollider::calculateDirectionAfterCollision(FxParticle3D* particle, float deltaTime)
{
    const float length = particle->direction.length();
    switch (_colliderAttributes.collisionType) {
    case CT_BOUNCE: {
        Vec3 d = particle->direction;
        d.normalize();
        // The sign of m cancels out in the reflection. For normal (0, 1, 0), direction (3, -4, 0)
        // has length 5 and d = (0.6, -0.8, 0), which reflects to (0.6, 0.8, 0) and grows back to
        // (3, 4, 0) before bouncyness scales it.
        const Vec3 m = -_normal;
        particle->direction = m * (-2.f * d.dot(m)) + d;
        particle->direction *= length;
        particle->direction *= _colliderAttributes.bouncyness;
        break;
    }
    case CT_FLOW:
        // Lifts the particle along the normal by its speed times the frame time and keeps its
        // direction.
        particle->position += _normal * (length * deltaTime);
        break;
    default:
        break;
    }
}

void FxPlaneCollider::copyAttributesTo(FxAffector* affector)
{
    FxBaseCollider::copyAttributesTo(affector);
    auto* target = dynamic_cast<FxPlaneCollider*>(affector);
    if (!target)
        return;
    static_cast<FxPlaneColliderAttributes&>(*target) = *this;
    // Uses the target's own position, so its plane is parallel to this one but may lie elsewhere.
    target->_plane.redefine(target->_normal, target->getDerivedPosition());
}

} // namespace kite
