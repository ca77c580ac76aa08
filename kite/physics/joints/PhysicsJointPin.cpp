/*
 * Builds a Chipmunk pivot joint in one of two ways, chosen by which construct made the joint. The
 * flag _useSecondAnchor records that choice for createConstraints, and it also decides what
 * _anchr1 means.
 */
#include "kite/physics/joints/PhysicsJointPin.h"

namespace kite {

PhysicsJointPin::PhysicsJointPin()
    : _useSecondAnchor(false)
    , _anchr1(Vec2::ZERO)
    , _anchr2(Vec2::ZERO)
{
}

PhysicsJointPin::~PhysicsJointPin() = default;

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot)
{
    auto* joint = makeJoint<PhysicsJointPin>(a, b);
    if (joint) {
        // Here _anchr1 is a point in the world, and _useSecondAnchor stays false so that
        // createConstraints reads it as one.
        joint->_anchr1 = pivot;
    }
    return joint;
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2)
{
    auto* joint = makeJoint<PhysicsJointPin>(a, b);
    if (joint) {
        joint->_useSecondAnchor = true;
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
    }
    return joint;
}

bool PhysicsJointPin::createConstraints()
{
    // Anchors local to each body don't depend on where the bodies are now, so this path skips
    // placeBodiesAtNodes.
    if (_useSecondAnchor)
        return addConstraint(chipmunk::pivotJointNew2(cpBodyA(), cpBodyB(), _anchr1, _anchr2));
    // Chipmunk turns the world pivot into an anchor on each body from where
    // the bodies are.
    placeBodiesAtNodes();
    return addConstraint(chipmunk::pivotJointNew(cpBodyA(), cpBodyB(), _anchr1));
}

} // namespace kite
