/*
 * Pins two anchors at a distance measured on activation. Setting a distance earlier does not
 * replace the measuring: the kept value is written over it afterwards.
 */
#include "kite/physics/joints/PhysicsJointDistance.h"

namespace kite {

PhysicsJointDistance::PhysicsJointDistance()
    : _anchr1(Vec2::ZERO)
    , _anchr2(Vec2::ZERO)
{
}

PhysicsJointDistance::~PhysicsJointDistance() = default;

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2)
{
    auto* joint = makeJoint<PhysicsJointDistance>(a, b);
    if (joint) {
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
    }
    return joint;
}

float PhysicsJointDistance::getDistance() const
{
    // Before activation nothing has been measured, so this answers 0 unless setDistance was
    // called.
    return readValue(chipmunk::ConstraintValue::PIN_DISTANCE, 0.0f);
}

void PhysicsJointDistance::setDistance(float value)
{
    writeValue(chipmunk::ConstraintValue::PIN_DISTANCE, value);
}

bool PhysicsJointDistance::createConstraints()
{
    // Chipmunk takes the distance from where the bodies are.
    placeBodiesAtNodes();
    // With anchors 100 apart and setDistance(60) called earlier, the pin is made at 100 and then
    // set to 60.
    return addConstraint(chipmunk::pinJointNew(cpBodyA(), cpBodyB(), _anchr1, _anchr2));
}

} // namespace kite
