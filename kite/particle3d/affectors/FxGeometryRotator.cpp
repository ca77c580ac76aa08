/*
 * Turns a particle's orientation a little each frame by multiplying in a quaternion built from an
 * axis and an angle of speed times frame time. Emission prepares the particle: without a set axis
 * it gets a random start orientation and an axis of its own, and in own-speed mode a speed worked
 * out once. The frame update then picks the shared or the particle's own value for each, so
 * own-speed mode has to be chosen before particles are emitted.
 */
#include "kite/particle3d/affectors/FxGeometryRotator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/core/FxDynamicAttributeHelper.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxUtil.h"

#include <new>

namespace kite {

const Vec3 FxGeometryRotator::DEFAULT_ROTATION_AXIS(0.f, 0.f, 0.f);

FxGeometryRotator::FxGeometryRotator()
    : _scaledSpeed(0.f)
    , _dynRotationSpeed(new FxDynamicAttributeFixed(10.f))
{
    _rotationAxis = DEFAULT_ROTATION_AXIS;
}

FxGeometryRotator::~FxGeometryRotator()
{
    if (_dynRotationSpeed)
        _dynRotationSpeed->release();
}

FxGeometryRotator* FxGeometryRotator::create()
{
    // A failed allocation is passed on as null.
    auto* affector = new (std::nothrow) FxGeometryRotator();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxGeometryRotator::setRotationAxis(const Vec3& axis)
{
    _rotationAxis = axis;
    _rotationAxisSet = true;
}

void FxGeometryRotator::setRotationSpeed(FxDynamicAttribute* dynRotationSpeed)
{
    // Passing the current attribute again must not release it, as the pointer would then dangle.
    if (dynRotationSpeed == _dynRotationSpeed)
        return;
    if (_dynRotationSpeed)
        _dynRotationSpeed->release();
    _dynRotationSpeed = dynRotationSpeed;
}

void FxGeometryRotator::initParticleForEmission(FxParticle3D* particle)
{
    if (!_rotationAxisSet) {
        // Locals fix the order of the random draws; C++ leaves the order of argument evaluation
        // open.
        const float x = FxUtil::randomSigned();
        const float y = FxUtil::randomSigned();
        const float z = FxUtil::randomSigned();
        const float w = FxUtil::randomSigned();
        particle->orientation.set(x, y, z, w);
        particle->orientation.normalize();
        const float ax = FxUtil::randomUnit();
        const float ay = FxUtil::randomUnit();
        const float az = FxUtil::randomUnit();
        particle->rotationAxis.set(ax, ay, az);
        particle->rotationAxis.normalize();
    }
    if (_useOwnRotationSpeed)
        particle->rotationSpeed = FxDynamicAttributeHelper::calculate(_dynRotationSpeed, particle->timeFraction, 0.f);
}

void FxGeometryRotator::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    const float speed = _useOwnRotationSpeed
        ? particle->rotationSpeed
        : FxDynamicAttributeHelper::calculate(_dynRotationSpeed, particle->timeFraction, 0.f);
    // A speed of 10 and a frame of 0.02 give an angle of 0.2.
    _scaledSpeed = speed * deltaTime;
    const Vec3& axis = _rotationAxisSet ? _rotationAxis : particle->rotationAxis;
    // A zero axis gives no turn: its quaternion would not be a unit one and
    // would shrink the orientation frame by frame.
    if (axis == Vec3(0.f, 0.f, 0.f))
        return;
    Quaternion::createFromAxisAngle(axis, _scaledSpeed, &_workQuaternion);
    particle->orientation = _workQuaternion * particle->orientation;
}

void FxGeometryRotator::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<FxGeometryRotator*>(affector);
    if (!target || target == this)
        return;
    static_cast<FxGeometryRotatorAttributes&>(*target) = *this;
    // Each rotator releases its attribute when destroyed, so the target needs a clone of its own.
    target->setRotationSpeed(_dynRotationSpeed ? _dynRotationSpeed->clone() : nullptr);
}

} // namespace kite
