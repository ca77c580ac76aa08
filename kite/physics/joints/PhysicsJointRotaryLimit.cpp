/*
 * Stores a lower and an upper angle and builds a Chipmunk rotary limit joint from them in
 * createConstraints. The accessors share one key for each bound with the base class's readValue
 * and writeValue.
 */
#include "kite/physics/joints/PhysicsJointRotaryLimit.h"

namespace kite {

PhysicsJointRotaryLimit::PhysicsJointRotaryLimit()
    : _min(0.0f)
    , _max(0.0f)
{
}

PhysicsJointRotaryLimit::~PhysicsJointRotaryLimit() = default;

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min, float max)
{
    auto* joint = makeJoint<PhysicsJointRotaryLimit>(a, b);
    if (joint) {
        joint->_min = min;
        joint->_max = max;
    }
    return joint;
}

// Without bounds, both keep the zero set by the constructor, so the constraint is made with the
// range 0 to 0 and holds the bodies at a relative angle of zero.
PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b)
{
    auto* joint = makeJoint<PhysicsJointRotaryLimit>(a, b);
    return joint;
}

float PhysicsJointRotaryLimit::getMin() const
{
    return readValue(chipmunk::ConstraintValue::ROTARY_LIMIT_MIN, _min);
}

void PhysicsJointRotaryLimit::setMin(float value)
{
    writeValue(chipmunk::ConstraintValue::ROTARY_LIMIT_MIN, value);
}

float PhysicsJointRotaryLimit::getMax() const
{
    return readValue(chipmunk::ConstraintValue::ROTARY_LIMIT_MAX, _max);
}

void PhysicsJointRotaryLimit::setMax(float value)
{
    writeValue(chipmunk::ConstraintValue::ROTARY_LIMIT_MAX, value);
}

bool PhysicsJointRotaryLimit::createConstraints()
{
    // The bounds are absolute values and not taken from the bodies' present angles, so the bodies
    // needn't be placed at their nodes before this.
    return addConstraint(chipmunk::rotaryLimitJointNew(cpBodyA(), cpBodyB(), _min, _max));
}

} // namespace kite
