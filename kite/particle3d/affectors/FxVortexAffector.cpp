/*
 * Swirls particles around the affector in two stages. Once a frame, preUpdateAffector turns the
 * speed attribute and the axis into one quaternion and refreshes the cached centre;
 * updateFxAffector then applies both to each particle. The pre-update must therefore run first, or
 * particles turn by the previous frame's rotation and centre.
 */
#include "kite/particle3d/affectors/FxVortexAffector.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxDynamicAttributeHelper.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/core/FxUtil.h"

#include <new>

namespace kite {

const Vec3 FxVortexAffector::DEFAULT_ROTATION_VECTOR(0.f, 0.f, 0.f);

// The default speed is a fixed 1. If its allocation fails the pointer is null, which the
// destructor, the copy and the speed lookup all accept.
FxVortexAffector::FxVortexAffector()
    : _dynRotationSpeed(new (std::nothrow) FxDynamicAttributeFixed(1.f))
{
    _rotationVector = DEFAULT_ROTATION_VECTOR;
    _affectorType = "Vortex";
}

FxVortexAffector::~FxVortexAffector()
{
    if (_dynRotationSpeed)
        _dynRotationSpeed->release();
}

FxVortexAffector* FxVortexAffector::create()
{
    auto* affector = new (std::nothrow) FxVortexAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxVortexAffector::setRotationSpeed(FxDynamicAttribute* rotationSpeed)
{
    // Setting the same attribute again must do nothing: releasing it first could destroy the
    // object that is about to be stored.
    if (rotationSpeed == _dynRotationSpeed)
        return;
    if (_dynRotationSpeed)
        _dynRotationSpeed->release();
    _dynRotationSpeed = rotationSpeed;
}

void FxVortexAffector::preUpdateAffector(float deltaTime)
{
    FxSystemContext* system = getFxParticleSystem();
    const float time = system ? system->getTimeElapsedSinceStart() : 0.f;
    // A null attribute counts as speed 0, so the particles don't turn.
    const float speed = FxDynamicAttributeHelper::calculate(_dynRotationSpeed, time, 0.f);
    // The axis is given in the system's space, so it follows the system's orientation; without a
    // system it is used as set.
    const Vec3 axis = system ? FxUtil::rotated(system->getDerivedOrientation(), _rotationVector) : _rotationVector;
    // Without an axis there is no turn; a quaternion built from a zero
    // axis would not be a unit one and would shrink orientations.
    if (axis == Vec3(0.f, 0.f, 0.f))
        _rotation = Quaternion::identity();
    else
        _rotation.set(axis, speed * deltaTime);
    // Called for its side effect: it refreshes _derivedPosition, which updateFxAffector reads as
    // the centre for every particle.
    getDerivedPosition();
}

void FxVortexAffector::updateFxAffector(FxParticle3D* particle, float /*deltaTime*/)
{
    if (particle->frozen)
        return;
    // Rotation works about the origin, so the centre is subtracted first and added back
    // afterwards.
    particle->position = FxUtil::rotated(_rotation, particle->position - _derivedPosition) + _derivedPosition;
    particle->direction = FxUtil::rotated(_rotation, particle->direction);
    particle->orientation = _rotation * particle->orientation;
}

void FxVortexAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<FxVortexAffector*>(affector);
    // Copying onto itself stops here, since going on would swap its speed attribute for a clone
    // for nothing.
    if (!target || target == this)
        return;
    static_cast<FxVortexAffectorAttributes&>(*target) = *this;
    // The clone arrives with one reference, which setRotationSpeed takes over, so the two
    // affectors never share an attribute.
    target->setRotationSpeed(_dynRotationSpeed ? _dynRotationSpeed->clone() : nullptr);
}

} // namespace kite
