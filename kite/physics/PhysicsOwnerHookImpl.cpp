/*
 * Lets shapes and joints reach their body and world through an abstract hook, so they need not
 * know either class. One process-wide object without state serves all of them, and its methods
 * forward to the body or world passed in, which must not be null.
 */
#include "kite/physics/PhysicsOwnerHookImpl.h"

#include "kite/physics/PhysicsBody.h"
#include "kite/physics/PhysicsWorld.h"

#include <algorithm>

namespace kite {

void PhysicsOwnerHookImpl::installOnce()
{
    static PhysicsOwnerHookImpl hook;
    // A function-local static is initialised once, so later calls skip the install. The comma
    // expression only gives the call a value to store.
    static const bool installed = (PhysicsOwnerHook::install(&hook), true);
    (void)installed;
}

chipmunk::Body* PhysicsOwnerHookImpl::getChipmunkBody(const PhysicsBody* body) const
{
    return body->getCPBody();
}

void PhysicsOwnerHookImpl::addBodyMass(PhysicsBody* body, float mass)
{
    body->addMass(mass);
}

void PhysicsOwnerHookImpl::addBodyMoment(PhysicsBody* body, float moment)
{
    body->addMoment(moment);
}

void PhysicsOwnerHookImpl::removeBodyShape(PhysicsBody* body, PhysicsShape* shape)
{
    body->removeShape(shape, true);
}

void PhysicsOwnerHookImpl::addBodyJoint(PhysicsBody* body, PhysicsJoint* joint)
{
    body->addJointToList(joint);
}

void PhysicsOwnerHookImpl::placeBodyAtNode(PhysicsBody* body)
{
    body->placeAtNode();
}

Node* PhysicsOwnerHookImpl::getBodyNode(const PhysicsBody* body) const
{
    return body->getNode();
}

void PhysicsOwnerHookImpl::setBodyPosition(PhysicsBody* body, const Vec2& position)
{
    body->setPosition(position);
}

float PhysicsOwnerHookImpl::getBodyRotation(PhysicsBody* body)
{
    return body->getRotation();
}

chipmunk::Space* PhysicsOwnerHookImpl::getWorldSpace(const PhysicsWorld* world) const
{
    return world->getSpace();
}

void PhysicsOwnerHookImpl::addWorldJoint(PhysicsWorld* world, PhysicsJoint* joint)
{
    world->addJoint(joint);
}

void PhysicsOwnerHookImpl::removeWorldJoint(PhysicsWorld* world, PhysicsJoint* joint)
{
    // The joint is kept, not destroyed: it only leaves the world.
    world->removeJoint(joint, false);
}

void PhysicsOwnerHookImpl::dropQueuedWorldJoint(PhysicsWorld* world, PhysicsJoint* joint)
{
    // This edits the world's queue directly and leaves the joint itself untouched. A joint that is
    // not waiting changes nothing.
    auto& queue = world->_pendingAddJoints;
    queue.erase(std::remove(queue.begin(), queue.end(), joint), queue.end());
}

} // namespace kite
