#include "kite/physics/joints/PhysicsJoint.h"

#include "kite/physics/core/PhysicsLiveSet.h"

#include "kite/physics/PhysicsBody.h"
#include "kite/physics/PhysicsWorld.h"

#include <algorithm>

namespace kite {

namespace {

// 0.85 (single precision) to the power 60, in double precision.
const double kJointErrorBias = 5.8228589989465796e-05;

// Every joint that exists, for the script boxes that outlive theirs.
PhysicsLiveSet<PhysicsJoint>& physicsJointLiveSet()
{
    static PhysicsLiveSet<PhysicsJoint> joints;
    return joints;
}

} // namespace

bool PhysicsJoint::isLive(const PhysicsJoint* joint)
{
    return physicsJointLiveSet().contains(joint);
}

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
    , _queuedWorld(nullptr)
{
    physicsJointLiveSet().add(this);
}

PhysicsJoint::~PhysicsJoint()
{
    physicsJointLiveSet().remove(this);
    if (_queuedWorld) {
        auto& queue = _queuedWorld->_pendingAddJoints;
        queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
    }
    for (chipmunk::Constraint* constraint : _chipmunkConstraints)
        chipmunk::constraintFree(constraint);
}

bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b)
{
    if (!a || !b || a == b)
        return false;
    _bodyA = a;
    _bodyB = b;
    a->addJointToList(this);
    b->addJointToList(this);
    return true;
}

bool PhysicsJoint::initJoint()
{
    if (_constraintsPending) {
        // A script may have made them already (ensureConstraints).
        if (!ensureConstraints())
            return false;
        for (chipmunk::Constraint* constraint : _chipmunkConstraints) {
            chipmunk::constraintSetMaxForce(constraint, static_cast<double>(_maxForce));
            chipmunk::constraintSetErrorBias(constraint, kJointErrorBias);
        }
        _constraintsPending = false;
    }
    // A joint removed and added back left the space and its bodies' lists.
    for (chipmunk::Constraint* constraint : _chipmunkConstraints) {
        if (!chipmunk::spaceContainsConstraint(_world->getSpace(), constraint))
            chipmunk::spaceAddConstraint(_world->getSpace(), constraint);
    }
    _bodyA->addJointToList(this);
    _bodyB->addJointToList(this);
    return true;
}

bool PhysicsJoint::ensureConstraints()
{
    return !_chipmunkConstraints.empty() || createConstraints();
}

void PhysicsJoint::setEnable(bool enable)
{
    if (enable == _enabled)
        return;
    _enabled = enable;
    if (!_world)
        return;
    if (enable)
        _world->addJoint(this);
    else
        _world->removeJoint(this, false);
}

void PhysicsJoint::setMaxForce(float force)
{
    _maxForce = force;
    for (chipmunk::Constraint* constraint : _chipmunkConstraints)
        chipmunk::constraintSetMaxForce(constraint, static_cast<double>(force));
}

void PhysicsJoint::removeFormWorld()
{
    if (_world)
        _world->removeJoint(this, false);
}

bool PhysicsJoint::addConstraint(chipmunk::Constraint* constraint)
{
    if (!constraint)
        return false;
    _chipmunkConstraints.push_back(constraint);
    return true;
}

float PhysicsJoint::readValue(chipmunk::ConstraintValue which, float fallback) const
{
    if (_chipmunkConstraints.empty())
        return fallback;
    return static_cast<float>(chipmunk::constraintGetValue(_chipmunkConstraints.front(), which));
}

void PhysicsJoint::writeValue(chipmunk::ConstraintValue which, float value)
{
    if (!_chipmunkConstraints.empty())
        chipmunk::constraintSetValue(_chipmunkConstraints.front(), which, static_cast<double>(value));
}

Vec2 PhysicsJoint::readPoint(chipmunk::ConstraintPoint which, const Vec2& fallback) const
{
    if (_chipmunkConstraints.empty())
        return fallback;
    return chipmunk::constraintGetPoint(_chipmunkConstraints.front(), which);
}

void PhysicsJoint::writePoint(chipmunk::ConstraintPoint which, const Vec2& point)
{
    if (!_chipmunkConstraints.empty())
        chipmunk::constraintSetPoint(_chipmunkConstraints.front(), which, point);
}

void PhysicsJoint::placeBodiesAtNodes()
{
    _bodyA->placeAtNode();
    _bodyB->placeAtNode();
}

chipmunk::Body* PhysicsJoint::cpBodyA() const
{
    return _bodyA->getCPBody();
}

chipmunk::Body* PhysicsJoint::cpBodyB() const
{
    return _bodyB->getCPBody();
}

} // namespace kite
