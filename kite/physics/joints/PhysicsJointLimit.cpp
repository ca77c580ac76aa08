/*
 * Lets the distance between two anchors vary from a minimum to a maximum, through one slide
 * constraint. The limits are either given or, for the maximum, measured at construction; later
 * changes go through the base class's accessors and leave the members as they were.
 */
#include "kite/physics/joints/PhysicsJointLimit.h"

namespace kite {

PhysicsJointLimit::PhysicsJointLimit()
    : _anchr1(Vec2::ZERO)
    , _anchr2(Vec2::ZERO)
    , _min(0.0f)
    , _max(0.0f)
{
}

PhysicsJointLimit::~PhysicsJointLimit() = default;

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2, float min, float max)
{
    auto* joint = makeJoint<PhysicsJointLimit>(a, b);
    if (joint) {
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
        joint->_min = min;
        joint->_max = max;
    }
    return joint;
}

// The minimum stays 0 and the maximum is the anchors' present distance: anchors at world points
// (0, 0) and (30, 40) give 50.
PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2)
{
    auto* joint = makeJoint<PhysicsJointLimit>(a, b);
    if (joint) {
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
        // The bodies must be at their nodes before the anchors are turned into world points, or
        // the length would come from old positions.
        joint->placeBodiesAtNodes();
        joint->_max = (chipmunk::bodyLocalToWorld(joint->cpBodyA(), anchr1) - chipmunk::bodyLocalToWorld(joint->cpBodyB(), anchr2))
                          .length();
    }
    return joint;
}

float PhysicsJointLimit::getMin() const
{
    return readValue(chipmunk::ConstraintValue::SLIDE_MIN, _min);
}

void PhysicsJointLimit::setMin(float value)
{
    writeValue(chipmunk::ConstraintValue::SLIDE_MIN, value);
}

float PhysicsJointLimit::getMax() const
{
    return readValue(chipmunk::ConstraintValue::SLIDE_MAX, _max);
}

void PhysicsJointLimit::setMax(float value)
{
    writeValue(chipmunk::ConstraintValue::SLIDE_MAX, value);
}

Vec2 PhysicsJointLimit::getAnchr1() const
{
    return readPoint(chipmunk::ConstraintPoint::SLIDE_ANCHOR_A, _anchr1);
}

void PhysicsJointLimit::setAnchr1(const Vec2& value)
{
    writePoint(chipmunk::ConstraintPoint::SLIDE_ANCHOR_A, value);
}

Vec2 PhysicsJointLimit::getAnchr2() const
{
    return readPoint(chipmunk::ConstraintPoint::SLIDE_ANCHOR_B, _anchr2);
}

void PhysicsJointLimit::setAnchr2(const Vec2& value)
{
    writePoint(chipmunk::ConstraintPoint::SLIDE_ANCHOR_B, value);
}

bool PhysicsJointLimit::createConstraints()
{
    // Uses the stored limits without measuring again, so nodes moved since construct do not change
    // the maximum.
    return addConstraint(chipmunk::slideJointNew(cpBodyA(), cpBodyB(), _anchr1, _anchr2, _min, _max));
}

} // namespace kite
