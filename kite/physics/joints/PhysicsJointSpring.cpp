/*
 * Builds a Chipmunk damped spring between two body-local anchors. Anchors, stiffness and damping
 * wait in fields from construct until createConstraints, which measures the rest length itself.
 * Anchors are read and written as points, the other properties as single values, each under its
 * own constraint key.
 */
#include "kite/physics/joints/PhysicsJointSpring.h"

namespace kite {

PhysicsJointSpring::PhysicsJointSpring()
    : _anchr1(Vec2::ZERO)
    , _anchr2(Vec2::ZERO)
    , _stiffness(0.0f)
    , _damping(0.0f)
{
}

PhysicsJointSpring::~PhysicsJointSpring() = default;

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2, float stiffness, float damping)
{
    auto* joint = makeJoint<PhysicsJointSpring>(a, b);
    if (joint) {
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
        joint->_stiffness = stiffness;
        joint->_damping = damping;
    }
    return joint;
}

Vec2 PhysicsJointSpring::getAnchr1() const
{
    return readPoint(chipmunk::ConstraintPoint::SPRING_ANCHOR_A, _anchr1);
}

void PhysicsJointSpring::setAnchr1(const Vec2& value)
{
    writePoint(chipmunk::ConstraintPoint::SPRING_ANCHOR_A, value);
}

Vec2 PhysicsJointSpring::getAnchr2() const
{
    return readPoint(chipmunk::ConstraintPoint::SPRING_ANCHOR_B, _anchr2);
}

void PhysicsJointSpring::setAnchr2(const Vec2& value)
{
    writePoint(chipmunk::ConstraintPoint::SPRING_ANCHOR_B, value);
}

float PhysicsJointSpring::getRestLength() const
{
    // The rest length has no field, since createConstraints measures it from the anchors; zero is
    // passed in place of a stored value.
    return readValue(chipmunk::ConstraintValue::SPRING_REST_LENGTH, 0.0f);
}

void PhysicsJointSpring::setRestLength(float value)
{
    writeValue(chipmunk::ConstraintValue::SPRING_REST_LENGTH, value);
}

float PhysicsJointSpring::getStiffness() const
{
    return readValue(chipmunk::ConstraintValue::SPRING_STIFFNESS, _stiffness);
}

void PhysicsJointSpring::setStiffness(float value)
{
    writeValue(chipmunk::ConstraintValue::SPRING_STIFFNESS, value);
}

float PhysicsJointSpring::getDamping() const
{
    return readValue(chipmunk::ConstraintValue::SPRING_DAMPING, _damping);
}

void PhysicsJointSpring::setDamping(float value)
{
    writeValue(chipmunk::ConstraintValue::SPRING_DAMPING, value);
}

bool PhysicsJointSpring::createConstraints()
{
    // This must come before the measurement: the rest length is taken from the bodies' Chipmunk
    // transforms, so bodies not yet at their nodes would give the spring a wrong length.
    placeBodiesAtNodes();
    // Each anchor is local to its own body, so both are turned into world points before they are
    // subtracted. Anchors that land at (0, 0) and (3, 4) give a rest length of 5, and the spring
    // starts with no stretch.
    const float restLength = (chipmunk::bodyLocalToWorld(cpBodyA(), _anchr1) - chipmunk::bodyLocalToWorld(cpBodyB(), _anchr2)).length();
    return addConstraint(
        chipmunk::dampedSpringNew(cpBodyA(), cpBodyB(), _anchr1, _anchr2, restLength, _stiffness, _damping));
}

} // namespace kite
