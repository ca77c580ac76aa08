/*
 * Holds the rate from construct until createConstraints builds a Chipmunk simple motor from it,
 * while getRate and setRate go through the base class under one MOTOR_RATE key.
 */
#include "kite/physics/joints/PhysicsJointMotor.h"

namespace kite {

PhysicsJointMotor::PhysicsJointMotor()
    : _rate(0.0f)
{
}

PhysicsJointMotor::~PhysicsJointMotor() = default;

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate)
{
    auto* joint = makeJoint<PhysicsJointMotor>(a, b);
    if (joint) {
        joint->_rate = rate;
    }
    return joint;
}

float PhysicsJointMotor::getRate() const
{
    return readValue(chipmunk::ConstraintValue::MOTOR_RATE, _rate);
}

void PhysicsJointMotor::setRate(float value)
{
    writeValue(chipmunk::ConstraintValue::MOTOR_RATE, value);
}

bool PhysicsJointMotor::createConstraints()
{
    // The bodies need no placing at their nodes first, since the motor is built from a rate and
    // not from angles or positions.
    return addConstraint(chipmunk::simpleMotorNew(cpBodyA(), cpBodyB(), _rate));
}

} // namespace kite
