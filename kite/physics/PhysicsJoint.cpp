/*
 * Links a joint to its two bodies at init and delays its constraints until the world activates it.
 * initJoint() adds them to the space of _world, so the world must set that pointer first.
 */
#include "kite/physics/PhysicsJoint.h"

#include "kite/physics/ChipmunkAdapter.h"
#include "kite/physics/PhysicsBody.h"
#include "kite/physics/PhysicsWorld.h"

#include <algorithm>

namespace kite {

PhysicsJoint::PhysicsJoint()
    : _bodyA(nullptr)
    , _bodyB(nullptr)
    , _world(nullptr)
    , _enabled(false)
    , _collisionEnabled(true)
    , _destroyOnRemove(false)
    , _tag(0)
    , _maxForce(PHYSICS_INFINITY)
    , _constraintsPending(true)
{
}

PhysicsJoint::~PhysicsJoint()
{
    // The joint owns its constraints. They must be out of the space by now, or it would keep
    // pointers to freed memory.
    for (cpConstraint* constraint : _chipmunkConstraints)
        chipmunk::constraintFree(constraint);
}

// Both bodies must be non-null.
bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b)
{
    _bodyA = a;
    _bodyB = b;
    a->addJointToList(this);
    b->addJointToList(this);
    return true;
}

bool PhysicsJoint::initJoint()
{
    if (!_constraintsPending)
        return true;
    // A failure leaves the pending flag set and adds nothing to the space.
    if (!createConstraints())
        return false;
    for (cpConstraint* constraint : _chipmunkConstraints)
        chipmunk::spaceAddConstraint(_world->getSpace(), constraint);
    _constraintsPending = false;
    return true;
}

void PhysicsJoint::removeFormWorld()
{
    // Passing false keeps the joint alive after it leaves.
    if (_world)
        _world->removeJoint(this, false);
}

} // namespace kite
