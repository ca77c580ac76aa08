/*
 * Builds a Chipmunk damped rotary spring whose rest angle is measured, not supplied: construct
 * takes only stiffness and damping, and createConstraints works out the angle from the bodies'
 * rotations at that moment. PhysicsOwnerHook supplies those rotations, so a hook must be installed
 * by then.
 */
#include "kite/physics/joints/PhysicsJointRotarySpring.h"

#include "kite/physics/core/PhysicsOwnerHook.h"

#include <cmath>

namespace kite {

PhysicsJointRotarySpring::PhysicsJointRotarySpring()
    : _stiffness(0.0f)
    , _damping(0.0f)
{
}

PhysicsJointRotarySpring::~PhysicsJointRotarySpring() = default;

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping)
{
    auto* joint = makeJoint<PhysicsJointRotarySpring>(a, b);
    if (joint) {
        joint->_stiffness = stiffness;
        joint->_damping = damping;
    }
    return joint;
}

float PhysicsJointRotarySpring::getRestAngle() const
{
    // No field holds the rest angle, because it is first known in createConstraints; hence the
    // plain zero here.
    return readValue(chipmunk::ConstraintValue::ROTARY_SPRING_REST_ANGLE, 0.0f);
}

void PhysicsJointRotarySpring::setRestAngle(float value)
{
    writeValue(chipmunk::ConstraintValue::ROTARY_SPRING_REST_ANGLE, value);
}

float PhysicsJointRotarySpring::getStiffness() const
{
    return readValue(chipmunk::ConstraintValue::ROTARY_SPRING_STIFFNESS, _stiffness);
}

void PhysicsJointRotarySpring::setStiffness(float value)
{
    writeValue(chipmunk::ConstraintValue::ROTARY_SPRING_STIFFNESS, value);
}

float PhysicsJointRotarySpring::getDamping() const
{
    return readValue(chipmunk::ConstraintValue::ROTARY_SPRING_DAMPING, _damping);
}

void PhysicsJointRotarySpring::setDamping(float value)
{
    writeValue(chipmunk::ConstraintValue::ROTARY_SPRING_DAMPING, value);
}

bool PhysicsJointRotarySpring::createConstraints()
{
    // The rotations are clockwise degrees; Chipmunk compares the rest angle
    // with body A's angle less body B's, counter-clockwise radians: the same
    // difference once converted.
    placeBodiesAtNodes();
    PhysicsOwnerHook* owners = PhysicsOwnerHook::installed();
    // B less A in clockwise degrees equals A less B counter-clockwise. With A at 30 and B at 90
    // the difference is 60 degrees, about 1.047 radians; Chipmunk's angles are then -30 and -90
    // degrees, and A less B is 60 again. Swapping the operands would make the spring pull to the
    // mirrored angle.
    const double restAngle = (owners->getBodyRotation(_bodyB) - owners->getBodyRotation(_bodyA)) * M_PI / 180.0;
    return addConstraint(chipmunk::dampedRotarySpringNew(cpBodyA(), cpBodyB(), restAngle, _stiffness, _damping));
}

} // namespace kite
