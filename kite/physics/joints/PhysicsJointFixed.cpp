#include "kite/physics/joints/PhysicsJointFixed.h"

#include "kite/2d/Node.h"
#include "kite/physics/core/PhysicsOwnerHook.h"

namespace kite {

PhysicsJointFixed::PhysicsJointFixed()
    : _anchr(Vec2::ZERO)
{
}

PhysicsJointFixed::~PhysicsJointFixed() = default;

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr)
{
    auto* joint = makeJoint<PhysicsJointFixed>(a, b);
    if (joint) {
        joint->_anchr = anchr;
    }
    return joint;
}

bool PhysicsJointFixed::createConstraints()
{
    // Both nodes move to the anchor first, and their bodies with them, so
    // the pivot is made on bodies that are already there.
    PhysicsOwnerHook* owners = PhysicsOwnerHook::installed();
    for (PhysicsBody* body : {_bodyA, _bodyB}) {
        if (Node* node = owners->getBodyNode(body))
            node->setPosition(_anchr);
        owners->setBodyPosition(body, _anchr);
    }
    if (!addConstraint(chipmunk::pivotJointNew(cpBodyA(), cpBodyB(), _anchr)))
        return false;
    if (!addConstraint(chipmunk::gearJointNew(cpBodyA(), cpBodyB(), 0.0, 1.0)))
        return false;
    _collisionEnabled = false;
    return true;
}

} // namespace kite
