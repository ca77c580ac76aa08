/*
 * Steps a Chipmunk space for one scene and turns its collisions and query hits into engine events
 * and callbacks. Adding a body or joint only queues it; update() carries node transforms to the
 * bodies, applies the queues, bodies before joints, and only then steps. Removal acts at once
 * unless the space is locked, when it is queued as well. A contact hangs on its arbiter's user
 * data from the begin callback to the separate callback. The destructor's order follows from one
 * rule: shapes leave the space before it is freed.
 */
#include "kite/physics/PhysicsWorld.h"

#include "kite/physics/core/PhysicsLiveSet.h"

#include "kite/2d/EventDispatcher.h"
#include "kite/2d/Scene.h"
#include "kite/base/Log.h"
#include "kite/physics/core/ChipmunkAdapter.h"
#include "kite/physics/PhysicsBody.h"
#include "kite/physics/PhysicsContact.h"
#include "kite/physics/PhysicsDebugDraw.h"
#include "kite/physics/PhysicsOwnerHookImpl.h"
#include "kite/physics/joints/PhysicsJoint.h"
#include "kite/physics/shapes/PhysicsShape.h"

#include <algorithm>
#include <cfloat>

namespace kite {

// Bits to combine in the debug draw mask: 0x01 | 0x02 draws shapes and joints, and ALL comes to
// 0x07. NONE has no bit, so it is compared as a whole value.
const int PhysicsWorld::DEBUGDRAW_NONE = 0x00;
const int PhysicsWorld::DEBUGDRAW_SHAPE = 0x01;
const int PhysicsWorld::DEBUGDRAW_JOINT = 0x02;
const int PhysicsWorld::DEBUGDRAW_CONTACT = 0x04;
const int PhysicsWorld::DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;

namespace {

// One query's state. Each query keeps its own continue flag, so a query
// run from another query's callback does not end or revive the outer one.
struct RayCastCallbackInfo
{
    PhysicsWorld* world;
    // Refers to the query method's own parameter, so this struct must not outlive that call.
    const PhysicsQueryRayCastCallbackFunc& func;
    Vec2 p1;
    Vec2 p2;
    void* data;
    bool continues;
};

struct RectQueryCallbackInfo
{
    PhysicsWorld* world;
    const PhysicsQueryRectCallbackFunc& func;
    void* data;
    bool continues;
};

using PointQueryCallbackInfo = RectQueryCallbackInfo;

template <typename Sequence, typename T>
bool physicsWorldContains(const Sequence& sequence, T* item)
{
    return std::find(sequence.begin(), sequence.end(), item) != sequence.end();
}

// Takes out every occurrence. An absent item leaves the sequence as it was, so callers need not
// look first.
template <typename Sequence, typename T>
void physicsWorldErase(Sequence& sequence, T* item)
{
    sequence.erase(std::remove(sequence.begin(), sequence.end(), item), sequence.end());
}

} // namespace

// The functions Chipmunk calls back, turning its shapes and arbiters into
// the engine's.
class PhysicsWorldCallback
{
public:
    static bool collisionBeginCallbackFunc(chipmunk::Arbiter* arbiter, chipmunk::Space* /*space*/, void* data)
    {
        auto* world = static_cast<PhysicsWorld*>(data);
        chipmunk::Shape* a = nullptr;
        chipmunk::Shape* b = nullptr;
        chipmunk::arbiterGetShapes(arbiter, &a, &b);
        // Null when either Chipmunk shape has no engine shape. The pair then collides without
        // events: no user data is set, and the later callbacks find null and step aside.
        PhysicsContact* contact = PhysicsContact::construct(PhysicsShape::getShapeOf(a), PhysicsShape::getShapeOf(b));
        if (!contact)
            return true;
        // The arbiter carries the contact to the later stages of the same touch; the separate
        // callback is what deletes it.
        chipmunk::arbiterSetUserData(arbiter, contact);
        contact->_arbiter = arbiter;
        return world->collisionBeginCallback(*contact);
    }

    static bool collisionPreSolveCallbackFunc(chipmunk::Arbiter* arbiter, chipmunk::Space* /*space*/, void* data)
    {
        auto* contact = static_cast<PhysicsContact*>(chipmunk::arbiterGetUserData(arbiter));
        // A pair without a contact is left to collide as usual.
        return contact ? static_cast<PhysicsWorld*>(data)->collisionPreSolveCallback(*contact) : true;
    }

    static void collisionPostSolveCallbackFunc(chipmunk::Arbiter* arbiter, chipmunk::Space* /*space*/, void* data)
    {
        if (auto* contact = static_cast<PhysicsContact*>(chipmunk::arbiterGetUserData(arbiter)))
            static_cast<PhysicsWorld*>(data)->collisionPostSolveCallback(*contact);
    }

    static void collisionSeparateCallbackFunc(chipmunk::Arbiter* arbiter, chipmunk::Space* /*space*/, void* data)
    {
        auto* contact = static_cast<PhysicsContact*>(chipmunk::arbiterGetUserData(arbiter));
        if (!contact)
            return;
        // Listeners get the separate event while the contact is still whole. The arbiter forgets
        // the pointer before the delete, so it does not keep a dangling one.
        static_cast<PhysicsWorld*>(data)->collisionSeparateCallback(*contact);
        chipmunk::arbiterSetUserData(arbiter, nullptr);
        delete contact;
    }

    static void rayCastCallbackFunc(chipmunk::Shape* shape, const Vec2& normal, double fraction, RayCastCallbackInfo& info)
    {
        // Returning nothing, this function cannot end the query, which goes on visiting shapes.
        // The cleared flag makes the remaining hits do nothing.
        if (!info.continues)
            return;
        PhysicsShape* engineShape = PhysicsShape::getShapeOf(shape);
        if (!engineShape)
            return;
        const float dx = info.p2.x - info.p1.x;
        const float dy = info.p2.y - info.p1.y;
        // The hit point is found by walking the given fraction of the ray: from (0, 0) to (100, 0)
        // with fraction 0.25 it is (25, 0).
        PhysicsRayCastInfo callbackInfo = {
            engineShape,
            info.p1,
            info.p2,
            Vec2(static_cast<float>(info.p1.x + static_cast<double>(dx) * fraction),
                 static_cast<float>(info.p1.y + static_cast<double>(dy) * fraction)),
            normal,
            static_cast<float>(fraction),
            nullptr,
        };
        info.continues = info.func(*info.world, callbackInfo, info.data);
    }

    static void queryRectCallbackFunc(chipmunk::Shape* shape, RectQueryCallbackInfo& info)
    {
        if (!info.continues)
            return;
        // A hit without an engine shape is skipped and leaves the flag as it was.
        if (PhysicsShape* engineShape = PhysicsShape::getShapeOf(shape))
            info.continues = info.func(*info.world, *engineShape, info.data);
    }

    static void queryPointFunc(chipmunk::Shape* shape, PointQueryCallbackInfo& info)
    {
        if (!info.continues)
            return;
        if (PhysicsShape* engineShape = PhysicsShape::getShapeOf(shape))
            info.continues = info.func(*info.world, *engineShape, info.data);
    }

    // Works per Chipmunk shape: an engine shape made of several is pushed once for each one that
    // is hit.
    static void getShapesAtPointFunc(chipmunk::Shape* shape, Vector<PhysicsShape*>& shapes)
    {
        if (PhysicsShape* engineShape = PhysicsShape::getShapeOf(shape))
            shapes.pushBack(engineShape);
    }
};

// ---- creation ---------------------------------------------------------------------------

namespace {

// Every world that exists, for the script boxes that outlive theirs.
PhysicsLiveSet<PhysicsWorld>& physicsWorldLiveSet()
{
    // Created on first use, so the set exists before the first world registers, whatever the order
    // of static initialisation.
    static PhysicsLiveSet<PhysicsWorld> worlds;
    return worlds;
}

} // namespace

// Looks the pointer up without dereferencing it here, so a caller may ask about a world that has
// been deleted.
bool PhysicsWorld::isLive(const PhysicsWorld* world)
{
    return physicsWorldLiveSet().contains(world);
}

PhysicsWorld::PhysicsWorld()
    : _gravity(0.0f, -98.0f)
    , _speed(1.0f)
    , _updateRate(1)
    , _framesSinceStep(0)
    , _accumulatedTime(0.0f)
    , _substeps(1)
    , _space(nullptr)
    , _bodyTransformDirty(false)
    , _scene(nullptr)
    , _autoStep(true)
    , _debugDrawer(nullptr)
    , _debugDrawMask(DEBUGDRAW_NONE)
{
    // The hook must be in place before shapes and joints try to reach this world through it.
    // Registration happens here and is undone in the destructor, so a world whose init() fails
    // leaves the live set too.
    PhysicsOwnerHookImpl::installOnce();
    physicsWorldLiveSet().add(this);
}

PhysicsWorld* PhysicsWorld::construct(Scene& scene)
{
    auto* world = new PhysicsWorld();
    if (world->init(scene))
        return world;
    delete world;
    return nullptr;
}

bool PhysicsWorld::init(Scene& scene)
{
    _space = chipmunk::spaceNew();
    if (!_space)
        return false;
    _scene = &scene;
    chipmunk::spaceSetGravity(_space, _gravity);
    // The world itself is the data pointer that Chipmunk hands to the four callbacks, which is how
    // the static functions find it again.
    chipmunk::spaceSetDefaultCollisionHandler(
        _space, PhysicsWorldCallback::collisionBeginCallbackFunc, PhysicsWorldCallback::collisionPreSolveCallbackFunc,
        PhysicsWorldCallback::collisionPostSolveCallbackFunc, PhysicsWorldCallback::collisionSeparateCallbackFunc,
        this);
    return true;
}

PhysicsWorld::~PhysicsWorld()
{
    // Leaves the live set first, so that code run by the removals below, such as a separate
    // listener, already finds this world not live.
    physicsWorldLiveSet().remove(this);
    // Joints still waiting are not deleted here. They only lose their pointer to this world, which
    // would dangle otherwise.
    for (PhysicsJoint* joint : _pendingAddJoints)
        joint->_queuedWorld = nullptr;
    _pendingAddJoints.clear();
    // Joints go before bodies: removeAllBodies() does not look at joints, and constraints should
    // be out of the space before the bodies they tie.
    removeAllJoints(true);
    removeAllBodies();
    // Removals queued while the space was locked (a contact handler that
    // removed a body and ended the scene) still have their shapes in the
    // space: they leave it before it is freed.
    _pendingAddBodies.clear();
    updateBodies();
    if (_space) {
        // The bodies' shapes have left the space: every touching pair has
        // separated and its contact is gone.
        chipmunk::spaceFree(_space);
        _space = nullptr;
    }
    delete _debugDrawer;
    _debugDrawer = nullptr;
    _pendingAddBodies.clear();
    _pendingRemoveBodies.clear();
}

// ---- settings ---------------------------------------------------------------------------

void PhysicsWorld::setGravity(const Vec2& gravity)
{
    _gravity = gravity;
    chipmunk::spaceSetGravity(_space, gravity);
}

void PhysicsWorld::setSpeed(float speed)
{
    // Zero is accepted and makes automatic steps advance by no time; a negative speed is ignored
    // and the old one stays.
    if (speed >= 0.0f)
        _speed = speed;
}

void PhysicsWorld::setUpdateRate(int rate)
{
    if (rate > 0)
        _updateRate = rate;
}

void PhysicsWorld::setSubsteps(int steps)
{
    if (steps > 0) {
        _substeps = steps;
        // Substeps split a frame while an update rate above 1 merges frames, so asking for several
        // substeps puts the rate back to one step per frame.
        if (steps > 1)
            _updateRate = 1;
    }
}

void PhysicsWorld::setDebugDrawMask(int mask)
{
    if (mask == DEBUGDRAW_NONE) {
        // Deleting the drawer takes its draw node off the scene, so the last picture goes at once.
        // Another mask leaves the drawer to be made when it is next needed.
        delete _debugDrawer;
        _debugDrawer = nullptr;
    }
    _debugDrawMask = mask;
}

PhysicsBody* PhysicsWorld::getBody(int tag) const
{
    // With duplicate tags the body added first wins.
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag)
            return body;
    }
    return nullptr;
}

// ---- stepping ---------------------------------------------------------------------------

void PhysicsWorld::updatePhysicsBodyTransform()
{
    // The walk starts at the scene with its own transform and unit scale, and lets the node tree
    // place the bodies.
    _scene->updatePhysicsBodyTransform(_scene->getNodeToParentTransform(), 0, 1.0f, 1.0f);
}

void PhysicsWorld::pushNodeTransformsIfDue()
{
    // Only places the bodies: the dirty flag and the queue stay as they are, so the next update()
    // still does its full work.
    if (!chipmunk::spaceIsLocked(_space) && (_bodyTransformDirty || !_pendingAddBodies.empty()))
        updatePhysicsBodyTransform();
}

void PhysicsWorld::update(float delta, bool userCall)
{
    // A step asked for from a contact or query callback would step the space
    // inside its own step or query, which Chipmunk cannot do.
    if (chipmunk::spaceIsLocked(_space)) {
        log("PhysicsWorld: a step asked for while the world steps or is queried is ignored");
        return;
    }
    // New bodies need their node's place before they enter the space, or the first step would run
    // with them elsewhere. That is why the transforms are pushed ahead of updateBodies().
    if (_bodyTransformDirty || !_pendingAddBodies.empty()) {
        updatePhysicsBodyTransform();
        updateBodies();
        _bodyTransformDirty = false;
    } else if (!_pendingRemoveBodies.empty()) {
        updateBodies();
    }

    // Runs after the bodies, so a joint queued in the same frame as its enabled bodies finds them
    // in the space.
    if (!_pendingAddJoints.empty() || !_pendingRemoveJoints.empty())
        updateJoints();

    // A zero or negative delta still applies the queues above, but neither steps nor draws.
    if (delta < FLT_EPSILON)
        return;

    if (userCall) {
        // A step by hand uses delta as it is, in one piece: speed, update rate and substeps do not
        // count here.
        chipmunk::spaceStep(_space, delta);
        for (PhysicsBody* body : _bodies)
            body->update(delta);
    } else {
        _accumulatedTime += delta;
        ++_framesSinceStep;
        if (_framesSinceStep >= _updateRate) {
            // Time saved up over skipped frames is spent in equal parts. With rate 1, delta 0.02,
            // speed 2 and 4 substeps, dt is 0.02 * 2 / 4 = 0.01, run four times. With rate 2,
            // speed 1 and one substep, two frames of 0.02 make a single step of 0.04.
            const float dt = _accumulatedTime * _speed / static_cast<float>(_substeps);
            for (int i = 0; i < _substeps; ++i) {
                chipmunk::spaceStep(_space, dt);
                for (PhysicsBody* body : _bodies)
                    body->update(dt);
            }
            _framesSinceStep = 0;
            _accumulatedTime = 0.0f;
        }
    }

    if (_debugDrawMask != DEBUGDRAW_NONE)
        debugDraw();
}

void PhysicsWorld::step(float delta)
{
    // Steps by hand are ignored while the world steps itself, so the same time is not simulated
    // twice.
    if (_autoStep)
        return;
    update(delta, true);
}

// ---- bodies -----------------------------------------------------------------------------

void PhysicsWorld::addBody(PhysicsBody* body)
{
    // A null body is refused.
    if (!body || body->getWorld() == this)
        return;
    // A body belongs to one world at a time, so it leaves its old one first.
    if (body->getWorld())
        body->removeFromWorld();
    // The body is listed and knows its world from now on, but its shapes enter the space only at
    // the next updateBodies().
    addBodyOrDelay(body);
    _bodies.pushBack(body);
    body->setWorld(this);
}

void PhysicsWorld::addBodyOrDelay(PhysicsBody* body)
{
    // A body waiting for removal is still in the space, so cancelling the removal is enough. With
    // the mirror case in removeBodyOrDelay() this keeps a body out of both queues at once.
    if (_pendingRemoveBodies.contains(body)) {
        _pendingRemoveBodies.eraseObject(body);
        return;
    }
    if (!_pendingAddBodies.contains(body))
        _pendingAddBodies.pushBack(body);
}

void PhysicsWorld::removeBody(PhysicsBody* body)
{
    // A null body is refused.
    if (!body || body->getWorld() != this)
        return;
    // Walks a copy, since removing a joint also edits the body's own list.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(body->getJoints())) {
        // A joint active in no world (waiting to be activated, or never
        // added) goes with its body: it must never be activated on, nor keep
        // pointing to, a body that may be gone.
        if (joint->getWorld() == nullptr) {
            physicsWorldErase(_pendingAddJoints, joint);
            PhysicsBody* other = joint->getBodyA() == body ? joint->getBodyB() : joint->getBodyA();
            // The other body would otherwise keep a pointer to the deleted joint. This body's list
            // is cleared as a whole after the loop.
            if (other)
                other->removeJointFromList(joint);
            delete joint;
            continue;
        }
        removeJoint(joint, true);
    }
    body->_joints.clear();
    // The world's list may hold the last reference. This one keeps the body alive until setWorld()
    // has run.
    body->retain();
    removeBodyOrDelay(body);
    _bodies.eraseObject(body);
    body->setWorld(nullptr);
    body->release();
}

void PhysicsWorld::removeBody(int tag)
{
    if (PhysicsBody* body = getBody(tag))
        removeBody(body);
}

void PhysicsWorld::removeBodyOrDelay(PhysicsBody* body)
{
    // A body still waiting to be added is not in the space, so dropping it from the queue is all
    // there is to do.
    if (_pendingAddBodies.contains(body)) {
        _pendingAddBodies.eraseObject(body);
        return;
    }
    if (chipmunk::spaceIsLocked(_space)) {
        // Chipmunk cannot take shapes out during a step or query. The queue holds the body until
        // updateBodies() finds the space unlocked.
        if (!_pendingRemoveBodies.contains(body))
            _pendingRemoveBodies.pushBack(body);
    } else {
        doRemoveBody(body);
    }
}

void PhysicsWorld::removeAllBodies()
{
    // The copy lets the loop run undisturbed and keeps each body alive until its world pointer is
    // cleared. Joints are not handled here, unlike in removeBody().
    for (PhysicsBody* body : Vector<PhysicsBody*>(_bodies)) {
        removeBodyOrDelay(body);
        body->setWorld(nullptr);
    }
    _bodies.clear();
}

void PhysicsWorld::updateBodies()
{
    if (chipmunk::spaceIsLocked(_space))
        return;
    // The copies keep the bodies alive while Chipmunk's callbacks queue more.
    Vector<PhysicsBody*> adds = _pendingAddBodies;
    // The queue is emptied before the work starts, so a body queued by a callback meanwhile waits
    // for the next round and is not lost.
    _pendingAddBodies.clear();
    for (PhysicsBody* body : adds)
        doAddBody(body);
    Vector<PhysicsBody*> removes = _pendingRemoveBodies;
    _pendingRemoveBodies.clear();
    for (PhysicsBody* body : removes)
        doRemoveBody(body);
}

void PhysicsWorld::doAddBody(PhysicsBody* body)
{
    // A disabled body stays in the world's list but stays out of the space.
    if (!body->isEnabled())
        return;
    // Chipmunk 7 keeps static bodies in the space as well: shapes enter a
    // space only after their body.
    if (!chipmunk::spaceContainsBody(_space, body->getCPBody()))
        chipmunk::spaceAddBody(_space, body->getCPBody());
    for (PhysicsShape* shape : body->getShapes())
        addShape(shape);
}

void PhysicsWorld::doRemoveBody(PhysicsBody* body)
{
    // Shapes go before their body, the reverse of adding. Taking out a touching shape makes
    // Chipmunk run the separate callback, so listeners can be called from here.
    for (PhysicsShape* shape : body->getShapes())
        removeShape(shape);
    if (chipmunk::spaceContainsBody(_space, body->getCPBody()))
        chipmunk::spaceRemoveBody(_space, body->getCPBody());
}

void PhysicsWorld::addShape(PhysicsShape* shape)
{
    if (!shape)
        return;
    for (chipmunk::Shape* chipmunkShape : shape->getChipmunkShapes()) {
        // Chipmunk refuses a shape that is already in a space, so a repeated add must be filtered
        // out.
        if (!chipmunk::spaceContainsShape(_space, chipmunkShape))
            chipmunk::spaceAddShape(_space, chipmunkShape);
    }
}

void PhysicsWorld::removeShape(PhysicsShape* shape)
{
    if (!shape)
        return;
    for (chipmunk::Shape* chipmunkShape : shape->getChipmunkShapes()) {
        if (chipmunk::spaceContainsShape(_space, chipmunkShape))
            chipmunk::spaceRemoveShape(_space, chipmunkShape);
    }
}

// ---- joints -----------------------------------------------------------------------------

void PhysicsWorld::addJoint(PhysicsJoint* joint)
{
    if (!joint)
        return;
    if (joint->getWorld() && joint->getWorld() != this)
        joint->removeFormWorld();
    // The joint is still active here with its constraints in the space, so cancelling the queued
    // removal is enough.
    if (physicsWorldContains(_pendingRemoveJoints, joint)) {
        physicsWorldErase(_pendingRemoveJoints, joint);
        return;
    }
    // Active here already (setEnable(true) on an active joint): a second
    // activation would list it twice.
    if (joint->getWorld() == this)
        return;
    if (!physicsWorldContains(_pendingAddJoints, joint))
        _pendingAddJoints.push_back(joint);
    // Remembered so that this world can clear the pointer when the joint leaves the queue or the
    // world goes first.
    joint->_queuedWorld = this;
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy)
{
    if (!joint)
        return;
    // Only a joint active in this world may be destroyed through it. One still waiting has no
    // world yet and is left alone.
    if (destroy && joint->getWorld() != this)
        return;
    // Stored on the joint because a queued removal reads it later, in doRemoveJoint().
    joint->_destroyOnRemove = destroy;
    if (chipmunk::spaceIsLocked(_space)) {
        // Not activated yet, so it has nothing in the space and can simply leave the queue, even
        // while the space is locked.
        if (physicsWorldContains(_pendingAddJoints, joint)) {
            physicsWorldErase(_pendingAddJoints, joint);
            joint->_queuedWorld = nullptr;
            return;
        }
        if (!physicsWorldContains(_pendingRemoveJoints, joint))
            _pendingRemoveJoints.push_back(joint);
        return;
    }
    physicsWorldErase(_pendingAddJoints, joint);
    joint->_queuedWorld = nullptr;
    doRemoveJoint(joint);
}

void PhysicsWorld::removeAllJoints(bool destroy)
{
    // Walks a copy, since an immediate removal takes the joint out of _joints. Joints waiting in
    // the queue are not covered.
    for (PhysicsJoint* joint : std::list<PhysicsJoint*>(_joints))
        removeJoint(joint, destroy);
}

void PhysicsWorld::updateJoints()
{
    if (chipmunk::spaceIsLocked(_space))
        return;
    std::vector<PhysicsJoint*> adds;
    // Swapping empties the queue before any joint is touched, so joints queued meanwhile wait for
    // the next round.
    adds.swap(_pendingAddJoints);
    for (PhysicsJoint* joint : adds) {
        joint->_queuedWorld = nullptr;
        // Set before initJoint(), which adds the constraints to the space of the joint's world.
        joint->_world = this;
        // A joint whose body is not (or no longer) in this world is dropped.
        const bool bodiesHere = joint->getBodyA()->getWorld() == this && joint->getBodyB()->getWorld() == this;
        // When a body is elsewhere or the constraints cannot be made, the joint is deleted below,
        // so a pointer kept by whoever added it is then no longer valid.
        if (bodiesHere && joint->initJoint()) {
            if (!physicsWorldContains(_joints, joint))
                _joints.push_back(joint);
        } else {
            // The joint's bodies forget it before it goes.
            joint->_world = nullptr;
            if (joint->getBodyA())
                joint->getBodyA()->removeJointFromList(joint);
            if (joint->getBodyB())
                joint->getBodyB()->removeJointFromList(joint);
            delete joint;
        }
    }
    std::vector<PhysicsJoint*> removes;
    removes.swap(_pendingRemoveJoints);
    for (PhysicsJoint* joint : removes)
        doRemoveJoint(joint);
}

void PhysicsWorld::doRemoveJoint(PhysicsJoint* joint)
{
    // The test skips constraints that are not in the space, which Chipmunk would refuse to remove.
    for (chipmunk::Constraint* constraint : joint->getChipmunkConstraints()) {
        if (chipmunk::spaceContainsConstraint(_space, constraint))
            chipmunk::spaceRemoveConstraint(_space, constraint);
    }
    _joints.remove(joint);
    joint->_world = nullptr;
    // Kept, the joint leaves its bodies' lists but still goes with either
    // body: a script that never adds it back cannot delete it.
    for (PhysicsBody* body : {joint->getBodyA(), joint->getBodyB()}) {
        if (!body)
            continue;
        if (joint->_destroyOnRemove)
            body->removeJointFromList(joint);
        else
            body->unlistJoint(joint);
    }
    // Deleting comes last, after the space, the world's list and both bodies have let go of the
    // joint.
    if (joint->_destroyOnRemove)
        delete joint;
}

// ---- collisions -------------------------------------------------------------------------

bool PhysicsWorld::collisionBeginCallback(PhysicsContact& contact)
{
    PhysicsShape* shapeA = contact.getShapeA();
    PhysicsShape* shapeB = contact.getShapeB();
    PhysicsBody* bodyA = shapeA->getBody();
    PhysicsBody* bodyB = shapeB->getBody();

    if (bodyA) {
        // A joint active here with collision turned off keeps its two bodies from colliding,
        // whatever their masks say.
        for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(bodyA->getJoints())) {
            if (!physicsWorldContains(_joints, joint) || joint->isCollisionEnabled())
                continue;
            PhysicsBody* other = joint->getBodyA() == bodyA ? joint->getBodyB() : joint->getBodyA();
            if (other == bodyB) {
                // Chipmunk still reports the separation of a refused pair, so the flag is what
                // keeps that event from being sent.
                contact._notificationEnabled = false;
                return false;
            }
        }
    }

    // Events need a match both ways. With categories 0x1 and 0x2, A must test for 0x2 and B for
    // 0x1; if either test mask is 0 the pair is silent. It may still collide, since that is
    // decided apart from this.
    if ((shapeA->getCategoryBitmask() & shapeB->getContactTestBitmask()) == 0 || (shapeA->getContactTestBitmask() & shapeB->getCategoryBitmask()) == 0)
        contact._notificationEnabled = false;

    bool collides;
    // A shared non-zero group overrides the masks: group 1 on both shapes collides, group -1 on
    // both does not. With group 0 or different groups, each shape's category must be in the
    // other's collision mask.
    if (shapeA->getGroup() != 0 && shapeA->getGroup() == shapeB->getGroup())
        collides = shapeA->getGroup() > 0;
    else
        collides = (shapeA->getCategoryBitmask() & shapeB->getCollisionBitmask()) != 0 && (shapeB->getCategoryBitmask() & shapeA->getCollisionBitmask()) != 0;

    // The begin event goes out even for a pair that does not collide, so shapes can report an
    // overlap and pass through each other.
    if (contact._notificationEnabled) {
        contact._eventCode = PhysicsContact::EventCode::BEGIN;
        contact._world = this;
        _scene->getEventDispatcher()->dispatchEvent(&contact);
    }

    // The masks have the last word here: what the dispatch left in _result cannot make such a pair
    // collide. Returning false makes Chipmunk ignore it until it separates.
    if (!collides)
        return false;
    const bool result = contact._result;
    // Back to true, so that a refusal at this stage does not carry over to the pre-solve stage.
    contact._result = true;
    return result;
}

bool PhysicsWorld::collisionPreSolveCallback(PhysicsContact& contact)
{
    // A pair without events is solved as usual.
    if (!contact._notificationEnabled)
        return true;
    contact._eventCode = PhysicsContact::EventCode::PRESOLVE;
    contact._world = this;
    _scene->getEventDispatcher()->dispatchEvent(&contact);
    const bool result = contact._result;
    contact._result = true;
    // False drops the collision for this step only. The reset above means the next step asks again
    // from a clean true.
    return result;
}

void PhysicsWorld::collisionPostSolveCallback(PhysicsContact& contact)
{
    if (!contact._notificationEnabled)
        return;
    contact._eventCode = PhysicsContact::EventCode::POSTSOLVE;
    contact._world = this;
    _scene->getEventDispatcher()->dispatchEvent(&contact);
}

void PhysicsWorld::collisionSeparateCallback(PhysicsContact& contact)
{
    if (!contact._notificationEnabled)
        return;
    contact._eventCode = PhysicsContact::EventCode::SEPARATE;
    contact._world = this;
    _scene->getEventDispatcher()->dispatchEvent(&contact);
}

// ---- queries ----------------------------------------------------------------------------

void PhysicsWorld::syncBodiesBeforeQuery()
{
    // Bodies queued since the last update would be missed by the query, and removed ones still
    // hit. In a locked space updateBodies() does nothing, so such a query sees the space as it
    // stands.
    if (_pendingAddBodies.empty() && _pendingRemoveBodies.empty())
        return;
    updatePhysicsBodyTransform();
    updateBodies();
}

void PhysicsWorld::rayCast(PhysicsQueryRayCastCallbackFunc func, const Vec2& point1, const Vec2& point2, void* data)
{
    if (!func)
        return;
    syncBodiesBeforeQuery();
    // The struct lives on the stack, which suffices because the query calls back before it
    // returns. A nested query makes its own.
    RayCastCallbackInfo info = {this, func, point1, point2, data, true};
    chipmunk::spaceSegmentQuery(_space, point1, point2, [&info](chipmunk::Shape* shape, const Vec2& normal, double t) {
        PhysicsWorldCallback::rayCastCallbackFunc(shape, normal, t, info);
    });
}

void PhysicsWorld::queryRect(PhysicsQueryRectCallbackFunc func, const Rect& rect, void* data)
{
    if (!func)
        return;
    syncBodiesBeforeQuery();
    RectQueryCallbackInfo info = {this, func, data, true};
    // Chipmunk wants edges, not a size: origin (10, 20) with size 30 by 40 becomes 10, 20, 40, 60.
    // It compares bounding boxes, so a shape can be reported though its outline lies outside the
    // rectangle.
    chipmunk::spaceBBQuery(_space, rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width,
                           rect.origin.y + rect.size.height,
                           [&info](chipmunk::Shape* shape) { PhysicsWorldCallback::queryRectCallbackFunc(shape, info); });
}

void PhysicsWorld::queryPoint(PhysicsQueryPointCallbackFunc func, const Vec2& point, void* data)
{
    if (!func)
        return;
    syncBodiesBeforeQuery();
    PointQueryCallbackInfo info = {this, func, data, true};
    // The distance of 0 limits the hits to shapes that the point lies in; near misses do not
    // count.
    chipmunk::spacePointQuery(_space, point, 0.0,
                              [&info](chipmunk::Shape* shape) { PhysicsWorldCallback::queryPointFunc(shape, info); });
}

Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const
{
    // Does not apply the body queues first, unlike queryPoint(): a body still waiting to be added
    // is not found.
    Vector<PhysicsShape*> shapes;
    chipmunk::spacePointQuery(_space, point, 0.0,
                              [&shapes](chipmunk::Shape* shape) { PhysicsWorldCallback::getShapesAtPointFunc(shape, shapes); });
    return shapes;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const
{
    // Gives one shape where getShapes() gives all hits, and null when the point lies in none. The
    // queues are not applied here either.
    chipmunk::Shape* shape = chipmunk::spacePointQueryNearest(_space, point, 0.0);
    return shape ? PhysicsShape::getShapeOf(shape) : nullptr;
}

// ---- drawing ----------------------------------------------------------------------------

void PhysicsWorld::debugDraw()
{
    // Made on first need, since creating the drawer also adds a node to the scene.
    if (!_debugDrawer)
        _debugDrawer = new PhysicsDebugDraw(*this);
    if (_bodies.empty())
        return;
    if (!_debugDrawer->begin())
        return;
    if (_debugDrawMask & DEBUGDRAW_SHAPE) {
        for (PhysicsBody* body : _bodies) {
            // Disabled bodies stay listed in the world, so they are skipped here.
            if (!body->isEnabled())
                continue;
            for (PhysicsShape* shape : body->getShapes())
                _debugDrawer->drawShape(*shape);
        }
    }
    if (_debugDrawMask & DEBUGDRAW_JOINT) {
        // Only active joints are in this list; one waiting in the queue is not drawn.
        for (PhysicsJoint* joint : _joints)
            _debugDrawer->drawJoint(*joint);
    }
    _debugDrawer->end();
}

} // namespace kite
