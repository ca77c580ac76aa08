/*
 * Keeps particles outside a box, or inside it when _innerCollision is set. Each frame
 * preUpdateAffector places the box, once as _box for the hit tests and once as six limits for
 * finding the face that was hit. Each particle is then tested at its present position and at its
 * predicted one; a hit changes its direction and spin and flags it as collided.
 */
#include "kite/particle3d/affectors/FxBoxCollider.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

const float FxBoxCollider::DEFAULT_WIDTH = 100.f;
const float FxBoxCollider::DEFAULT_HEIGHT = 100.f;
const float FxBoxCollider::DEFAULT_DEPTH = 100.f;

FxBoxCollider::FxBoxCollider()
    : _xmin(0.f)
    , _xmax(0.f)
    , _ymin(0.f)
    , _ymax(0.f)
    , _zmin(0.f)
    , _zmax(0.f)
    , _predictedPosition(0.f, 0.f, 0.f)
{
    _width = DEFAULT_WIDTH;
    _height = DEFAULT_HEIGHT;
    _depth = DEFAULT_DEPTH;
    _affectorType = "BoxCollider";
}

FxBoxCollider::~FxBoxCollider() {}

FxBoxCollider* FxBoxCollider::create()
{
    auto* affector = new (std::nothrow) FxBoxCollider();
    if (affector)
        affector->autorelease();
    return affector;
}

// These limits must use the same size, scale and centre as _box, or the hit test and the choice of
// face would disagree. A width of 100 with scale 2 and centre 10 gives x from -90 to 110.
void FxBoxCollider::calculateBounds()
{
    const float halfWidth = 0.5f * _width * _affectorScale.x;
    const float halfHeight = 0.5f * _height * _affectorScale.y;
    const float halfDepth = 0.5f * _depth * _affectorScale.z;
    _xmin = _derivedPosition.x - halfWidth;
    _xmax = _derivedPosition.x + halfWidth;
    _ymin = _derivedPosition.y - halfHeight;
    _ymax = _derivedPosition.y + halfHeight;
    _zmin = _derivedPosition.z - halfDepth;
    _zmax = _derivedPosition.z + halfDepth;
}

// Distances are signed and negative beyond a face, so for a point outside the box the face it has
// passed furthest counts as nearest. Equal distances pass too.
bool FxBoxCollider::isSmallestValue(float value, const Vec3& p) const
{
    const float distances[] = {p.x - _xmin, _xmax - p.x, p.y - _ymin, _ymax - p.y, p.z - _zmin, _zmax - p.z};
    for (float distance : distances)
        if (value > distance)
            return false;
    return true;
}

void FxBoxCollider::preUpdateAffector(float deltaTime)
{
    FxBaseCollider::preUpdateAffector(deltaTime);
    // Called for its effect on _derivedPosition, which the box and the limits below are both built
    // from.
    getDerivedPosition();
    populateAlignedBox(_box, _derivedPosition, _width * _affectorScale.x, _height * _affectorScale.y,
                       _depth * _affectorScale.z);
    calculateBounds();
}

void FxBoxCollider::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    _predictedPosition = particle->position + particle->direction * _velocityScale;
    bool collision = false;
    switch (_colliderAttributes.intersectionType) {
    case IT_POINT:
        // The inequality serves both modes: without _innerCollision being inside is a hit, with it
        // being outside is. A particle already on the wrong side is moved back by one frame's
        // step, while one that would only cross next keeps its position and just has its direction
        // changed.
        if (_innerCollision != _box.containPoint(particle->position)) {
            particle->position -= particle->direction * _velocityScale;
            collision = true;
        } else if (_innerCollision != _box.containPoint(_predictedPosition)) {
            collision = true;
        }
        break;
    case IT_BOX: {
        AABB own;
        populateAlignedBox(own, particle->position, particle->width, particle->height, particle->depth);
        // Overlap replaces containment here, so in inner mode a hit comes only once the particle's
        // box no longer touches the collider's.
        if (_innerCollision != _box.intersects(own)) {
            particle->position -= particle->direction * _velocityScale;
            collision = true;
        } else {
            populateAlignedBox(own, _predictedPosition, particle->width, particle->height, particle->depth);
            if (_innerCollision != _box.intersects(own))
                collision = true;
        }
        break;
    }
    default:
        break;
    }
    if (!collision)
        return;
    // With CT_NONE the direction is left alone, but the spin change and the collided flag still
    // follow.
    calculateDirectionAfterCollision(particle);
    calculateRotationSpeedAfterCollision(particle);
    particle->addEventFlags(FxParticle3D::PEF_COLLIDED);
}

void FxBoxCollider::calculateDirectionAfterCollision(FxParticle3D* particle)
{
    const Vec3& p = particle->position;
    Vec3& direction = particle->direction;
    float* component = nullptr;
    // Picks the axis of the nearest face, with x winning ties over y and y over z. In a box from
    // -50 to 50 on each axis, the point (48, 0, 10) is 2 from the upper x face, so x is chosen.
    if (isSmallestValue(p.x - _xmin, p) || isSmallestValue(_xmax - p.x, p))
        component = &direction.x;
    else if (isSmallestValue(p.y - _ymin, p) || isSmallestValue(_ymax - p.y, p))
        component = &direction.y;
    else if (isSmallestValue(p.z - _zmin, p) || isSmallestValue(_zmax - p.z, p))
        component = &direction.z;
    switch (_colliderAttributes.collisionType) {
    case CT_BOUNCE:
        if (component)
            *component = -*component;
        // Bounciness scales all three components, not just the reversed one: hitting an x face
        // with direction (4, -2, 0) and bounciness 0.5 gives (-2, -1, 0).
        direction *= _colliderAttributes.bouncyness;
        break;
    case CT_FLOW:
        if (component)
            *component = 0.f;
        direction *= -_colliderAttributes.friction;
        break;
    default:
        break;
    }
}

void FxBoxCollider::copyAttributesTo(FxAffector* affector)
{
    // The base casts without a check, so the target must be a collider of some kind even though
    // the box step below tests its type. The limits are not copied here, as preUpdateAffector
    // rebuilds them.
    FxBaseCollider::copyAttributesTo(affector);
    if (auto* target = dynamic_cast<FxBoxCollider*>(affector))
        static_cast<FxBoxColliderAttributes&>(*target) = *this;
}

} // namespace kite
