/*
 * Keeps the two groove ends and the sliding anchor until one groove constraint is made from them.
 * The accessors go through the base class's readPoint and writePoint, so the members here serve
 * only as construct values and fallbacks.
 */
#include "kite/physics/joints/PhysicsJointGroove.h"

namespace kite {

PhysicsJointGroove::PhysicsJointGroove()
    : _grooveA(Vec2::ZERO)
    , _grooveB(Vec2::ZERO)
    , _anchr2(Vec2::ZERO)
{
}

PhysicsJointGroove::~PhysicsJointGroove() = default;

// Chipmunk takes the groove ends in body A's local coordinates and the anchor in body B's.
PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchr2)
{
    auto* joint = makeJoint<PhysicsJointGroove>(a, b);
    if (joint) {
        joint->_grooveA = grooveA;
        joint->_grooveB = grooveB;
        joint->_anchr2 = anchr2;
    }
    return joint;
}

Vec2 PhysicsJointGroove::getGrooveA() const
{
    return readPoint(chipmunk::ConstraintPoint::GROOVE_A, _grooveA);
}

void PhysicsJointGroove::setGrooveA(const Vec2& value)
{
    // Does not touch _grooveA; before activation the point is kept and written once the constraint
    // exists.
    writePoint(chipmunk::ConstraintPoint::GROOVE_A, value);
}

Vec2 PhysicsJointGroove::getGrooveB() const
{
    return readPoint(chipmunk::ConstraintPoint::GROOVE_B, _grooveB);
}

void PhysicsJointGroove::setGrooveB(const Vec2& value)
{
    writePoint(chipmunk::ConstraintPoint::GROOVE_B, value);
}

Vec2 PhysicsJointGroove::getAnchr2() const
{
    return readPoint(chipmunk::ConstraintPoint::GROOVE_ANCHOR_B, _anchr2);
}

void PhysicsJointGroove::setAnchr2(const Vec2& value)
{
    writePoint(chipmunk::ConstraintPoint::GROOVE_ANCHOR_B, value);
}

bool PhysicsJointGroove::createConstraints()
{
    return addConstraint(chipmunk::grooveJointNew(cpBodyA(), cpBodyB(), _grooveA, _grooveB, _anchr2));
}

} // namespace kite
