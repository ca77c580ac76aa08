/*
 * Carries what the joint kinds share: linking a joint to two bodies, making its Chipmunk
 * constraints, and moving it in and out of a world. A kind supplies createConstraints; initJoint
 * reaches it through ensureConstraints, then puts the results into the world's space. Whether
 * _chipmunkConstraints is empty steers the accessors: while it is, values wait in two maps, and
 * afterwards they go straight to the first constraint. Bodies and worlds are reached only through
 * the installed PhysicsOwnerHook.
 */
#include "kite/physics/joints/PhysicsJoint.h"

#include "kite/physics/core/PhysicsLiveSet.h"
#include "kite/physics/core/PhysicsOwnerHook.h"

namespace kite {

namespace {

// 0.85 (single precision) to the power 60, in double precision.
const double kJointErrorBias = 5.8228589989465796e-05;

// Every joint that exists, for the script boxes that outlive theirs.
PhysicsLiveSet<PhysicsJoint>& physicsJointLiveSet()
{
    // Built on the first call, so it is ready however early the first joint is made.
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
    if (_queuedWorld)
        PhysicsOwnerHook::installed()->dropQueuedWorldJoint(_queuedWorld, this);
    for (chipmunk::Constraint* constraint : _chipmunkConstraints)
        chipmunk::constraintFree(constraint);
}

bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b)
{
    // Refused before either body is told of the joint, so makeJoint can delete it with no body
    // still listing it.
    if (!a || !b || a == b)
        return false;
    _bodyA = a;
    _bodyB = b;
    PhysicsOwnerHook* owners = PhysicsOwnerHook::installed();
    owners->addBodyJoint(a, this);
    owners->addBodyJoint(b, this);
    return true;
}

bool PhysicsJoint::initJoint()
{
    // This flag is separate from the constraints' existence: constraints made early through
    // ensureConstraints still need their force and bias set here, once.
    if (_constraintsPending) {
        // A script may have made them already (ensureConstraints).
        if (!ensureConstraints())
            return false;
        for (chipmunk::Constraint* constraint : _chipmunkConstraints) {
            chipmunk::constraintSetMaxForce(constraint, static_cast<double>(_maxForce));
            // Chipmunk reads the bias as the share of joint error left after one second, so at 60
            // steps a second each step leaves 0.85 of the error and corrects 15%.
            chipmunk::constraintSetErrorBias(constraint, kJointErrorBias);
        }
        _constraintsPending = false;
        writeKeptValues();
    }
    // A joint removed and added back left the space and its bodies' lists.
    PhysicsOwnerHook* owners = PhysicsOwnerHook::installed();
    chipmunk::Space* space = owners->getWorldSpace(_world);
    for (chipmunk::Constraint* constraint : _chipmunkConstraints) {
        // Chipmunk does not accept a constraint that its space already holds, so only absent ones
        // are added.
        if (!chipmunk::spaceContainsConstraint(space, constraint))
            chipmunk::spaceAddConstraint(space, constraint);
    }
    owners->addBodyJoint(_bodyA, this);
    owners->addBodyJoint(_bodyB, this);
    return true;
}

bool PhysicsJoint::ensureConstraints()
{
    if (!_chipmunkConstraints.empty())
        return true;
    if (!createConstraints())
        return false;
    writeKeptValues();
    return true;
}

void PhysicsJoint::writeKeptValues()
{
    // Keeps the maps until there is a constraint to take them. They are cleared once written, so a
    // later call cannot put an old value over a newer one set directly.
    if (_chipmunkConstraints.empty())
        return;
    chipmunk::Constraint* first = _chipmunkConstraints.front();
    for (const auto& kept : _valuesBeforeActivation)
        chipmunk::constraintSetValue(first, kept.first, static_cast<double>(kept.second));
    for (const auto& kept : _pointsBeforeActivation)
        chipmunk::constraintSetPoint(first, kept.first, kept.second);
    _valuesBeforeActivation.clear();
    _pointsBeforeActivation.clear();
}

void PhysicsJoint::setEnable(bool enable)
{
    // Without a world only the flag changes. With one, the joint is added or removed, and a
    // repeated value does neither.
    if (enable == _enabled)
        return;
    _enabled = enable;
    if (!_world)
        return;
    if (enable)
        PhysicsOwnerHook::installed()->addWorldJoint(_world, this);
    else
        PhysicsOwnerHook::installed()->removeWorldJoint(_world, this);
}

void PhysicsJoint::setMaxForce(float force)
{
    // Remembered for initJoint, which applies it on first activation. Unlike writeValue, this
    // reaches every constraint the joint has, not just the first.
    _maxForce = force;
    for (chipmunk::Constraint* constraint : _chipmunkConstraints)
        chipmunk::constraintSetMaxForce(constraint, static_cast<double>(force));
}

void PhysicsJoint::removeFormWorld()
{
    if (_world)
        PhysicsOwnerHook::installed()->removeWorldJoint(_world, this);
}

// Takes ownership, as the destructor frees what is appended. Order matters: the first one added is
// the one the accessors read and write. A null result becomes the false that createConstraints
// passes up to initJoint.
bool PhysicsJoint::addConstraint(chipmunk::Constraint* constraint)
{
    if (!constraint)
        return false;
    _chipmunkConstraints.push_back(constraint);
    return true;
}

float PhysicsJoint::readValue(chipmunk::ConstraintValue which, float fallback) const
{
    // With a fallback of 80 and a kept value of 50, this answers 50 before activation; with
    // nothing kept it answers 80.
    if (_chipmunkConstraints.empty()) {
        auto kept = _valuesBeforeActivation.find(which);
        return kept != _valuesBeforeActivation.end() ? kept->second : fallback;
    }
    return static_cast<float>(chipmunk::constraintGetValue(_chipmunkConstraints.front(), which));
}

void PhysicsJoint::writeValue(chipmunk::ConstraintValue which, float value)
{
    if (_chipmunkConstraints.empty())
        _valuesBeforeActivation[which] = value;
    else
        chipmunk::constraintSetValue(_chipmunkConstraints.front(), which, static_cast<double>(value));
}

Vec2 PhysicsJoint::readPoint(chipmunk::ConstraintPoint which, const Vec2& fallback) const
{
    if (_chipmunkConstraints.empty()) {
        auto kept = _pointsBeforeActivation.find(which);
        return kept != _pointsBeforeActivation.end() ? kept->second : fallback;
    }
    return chipmunk::constraintGetPoint(_chipmunkConstraints.front(), which);
}

void PhysicsJoint::writePoint(chipmunk::ConstraintPoint which, const Vec2& point)
{
    if (_chipmunkConstraints.empty())
        _pointsBeforeActivation[which] = point;
    else
        chipmunk::constraintSetPoint(_chipmunkConstraints.front(), which, point);
}

void PhysicsJoint::placeBodiesAtNodes()
{
    PhysicsOwnerHook* owners = PhysicsOwnerHook::installed();
    owners->placeBodyAtNode(_bodyA);
    owners->placeBodyAtNode(_bodyB);
}

chipmunk::Body* PhysicsJoint::cpBodyA() const
{
    return PhysicsOwnerHook::installed()->getChipmunkBody(_bodyA);
}

chipmunk::Body* PhysicsJoint::cpBodyB() const
{
    return PhysicsOwnerHook::installed()->getChipmunkBody(_bodyB);
}

} // namespace kite
