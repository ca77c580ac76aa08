/*
 * Stores a phase and ratio for one gear constraint. Both are given, not measured, so the bodies
 * need not be placed at their nodes first.
 */
#include "kite/physics/joints/PhysicsJointGear.h"

namespace kite {

PhysicsJointGear::PhysicsJointGear()
    : _phase(0.0f)
    , _ratio(0.0f)
{
}

PhysicsJointGear::~PhysicsJointGear() = default;

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio)
{
    auto* joint = makeJoint<PhysicsJointGear>(a, b);
    if (joint) {
        joint->_phase = phase;
        joint->_ratio = ratio;
    }
    return joint;
}

float PhysicsJointGear::getPhase() const
{
    return readValue(chipmunk::ConstraintValue::GEAR_PHASE, _phase);
}

void PhysicsJointGear::setPhase(float value)
{
    writeValue(chipmunk::ConstraintValue::GEAR_PHASE, value);
}

float PhysicsJointGear::getRatio() const
{
    return readValue(chipmunk::ConstraintValue::GEAR_RATIO, _ratio);
}

void PhysicsJointGear::setRatio(float value)
{
    // _ratio keeps its construct value: built with 2 and then set to 3 before activation, the gear
    // is made with 2 and changed to 3 by writeKeptValues.
    writeValue(chipmunk::ConstraintValue::GEAR_RATIO, value);
}

bool PhysicsJointGear::createConstraints()
{
    return addConstraint(chipmunk::gearJointNew(cpBodyA(), cpBodyB(), _phase, _ratio));
}

} // namespace kite
