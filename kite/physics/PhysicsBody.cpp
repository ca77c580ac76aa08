/*
 * Couples a Chipmunk body with the engine's own record of its mass, moment, switches and
 * placement. Adding or removing a shape changes the sums through addMass and addMoment; these are
 * stored first and reach Chipmunk only while the body is dynamic (and, for the moment, free to
 * rotate), and the switches hand the stored values over later. Positions and rotations pass
 * through setters that apply an offset and getters that take it out again. Joints sit in one of
 * two lists, and the destructor deletes those in both. The methods rely on init having made the
 * Chipmunk body, which the create functions ensure before they return one.
 */
#include "kite/physics/PhysicsBody.h"

#include "kite/2d/Node.h"
#include "kite/2d/Scene.h"
#include "kite/physics/core/ChipmunkAdapter.h"
#include "kite/physics/joints/PhysicsJoint.h"
#include "kite/physics/shapes/PhysicsShape.h"
#include "kite/physics/shapes/PhysicsShapeBox.h"
#include "kite/physics/shapes/PhysicsShapeCircle.h"
#include "kite/physics/shapes/PhysicsShapeEdgeBox.h"
#include "kite/physics/shapes/PhysicsShapeEdgeChain.h"
#include "kite/physics/shapes/PhysicsShapeEdgePolygon.h"
#include "kite/physics/shapes/PhysicsShapeEdgeSegment.h"
#include "kite/physics/shapes/PhysicsShapePolygon.h"
#include "kite/physics/PhysicsOwnerHookImpl.h"
#include "kite/physics/PhysicsWorld.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kite {
namespace {

// A body made by create with one shape added with mass and moment; edge
// bodies are then made static.
PhysicsBody* bodyWithShape(PhysicsShape* shape, bool edge)
{
    PhysicsBody* body = PhysicsBody::create();
    if (!body)
        return nullptr;
    // A null shape is passed over by addShape, so the result is then a body without shapes.
    body->addShape(shape);
    if (edge)
        body->setDynamic(false);
    return body;
}

float clampDamping(float factor)
{
    // Below 0 the factor would turn the velocity round, above 1 it would speed the body up; the
    // limits make strong damping a full stop and negative damping no change.
    return std::min(1.0f, std::max(0.0f, factor));
}

} // namespace

// _positionPending starts true: until setPosition is called, getPosition answers from the node and
// not from Chipmunk.
PhysicsBody::PhysicsBody()
    : _node(nullptr)
    , _world(nullptr)
    , _chipmunkBody(nullptr)
    , _dynamic(true)
    , _enabled(true)
    , _rotationEnabled(true)
    , _gravityEnabled(true)
    , _massIsDefault(true)
    , _momentIsDefault(true)
    , _mass(MASS_DEFAULT)
    , _area(0.0f)
    , _density(0.0f)
    , _moment(MOMENT_DEFAULT)
    , _dampingActive(false)
    , _linearDamping(0.0f)
    , _angularDamping(0.0f)
    , _tag(0)
    , _positionPending(true)
    , _rotationOffset(0.0f)
    , _cachedRotation(0.0f)
    , _cachedAngle(0.0)
{
    PhysicsOwnerHookImpl::installOnce();
}

PhysicsBody::~PhysicsBody()
{
    // The loop walks a copy of both lists, so it stays valid while joints are taken out of the
    // originals.
    std::vector<PhysicsJoint*> joints = _joints;
    joints.insert(joints.end(), _unlistedJoints.begin(), _unlistedJoints.end());
    for (PhysicsJoint* joint : joints) {
        PhysicsBody* other = joint->getBodyA() == this ? joint->getBodyB() : joint->getBodyA();
        // The other body must forget the joint before it is deleted, or its own destructor would
        // delete it a second time.
        if (other)
            other->removeJointFromList(joint);
        delete joint;
    }
    _joints.clear();
    _unlistedJoints.clear();
    // Shapes that outlive the body go back to the shared static body.
    for (PhysicsShape* shape : _shapes) {
        // With _body already empty, setBody cannot reach back through it into the body being
        // destroyed.
        shape->_body = nullptr;
        shape->setBody(nullptr);
    }
    // Freed only after the joints are gone and the shapes are bound elsewhere, as both could still
    // refer to it until then.
    chipmunk::bodyFree(_chipmunkBody);
    _shapes.clear();
}

PhysicsBody* PhysicsBody::create()
{
    auto* body = new PhysicsBody();
    if (body->init()) {
        body->autorelease();
        return body;
    }
    delete body;
    return nullptr;
}

PhysicsBody* PhysicsBody::create(float mass)
{
    auto* body = new PhysicsBody();
    body->_mass = mass;
    // A given mass counts as part of the sum: a shape of mass 3 added to a body made with mass 5
    // gives 8. The moment keeps its default flag, so the first shape's moment replaces the 200.
    body->_massIsDefault = false;
    if (body->init(mass, MOMENT_DEFAULT)) {
        body->autorelease();
        return body;
    }
    delete body;
    return nullptr;
}

PhysicsBody* PhysicsBody::create(float mass, float moment)
{
    auto* body = new PhysicsBody();
    body->_mass = mass;
    body->_moment = moment;
    body->_massIsDefault = false;
    body->_momentIsDefault = false;
    if (body->init(mass, moment)) {
        body->autorelease();
        return body;
    }
    delete body;
    return nullptr;
}

bool PhysicsBody::init()
{
    return init(MASS_DEFAULT, MOMENT_DEFAULT);
}

bool PhysicsBody::init(float mass, float moment)
{
    // On failure the create functions delete the body and return null, which is why the other
    // methods use _chipmunkBody unchecked.
    _chipmunkBody = chipmunk::bodyNew(mass, moment);
    return _chipmunkBody != nullptr;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    return bodyWithShape(PhysicsShapeCircle::create(radius, material, offset), false);
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    return bodyWithShape(PhysicsShapeBox::create(size, material, offset), false);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset)
{
    return bodyWithShape(PhysicsShapePolygon::create(points, count, material, offset), false);
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                            float border)
{
    return bodyWithShape(PhysicsShapeEdgeSegment::create(a, b, material, border), true);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset)
{
    return bodyWithShape(PhysicsShapeEdgeBox::create(size, material, border, offset), true);
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                            float border)
{
    return bodyWithShape(PhysicsShapeEdgePolygon::create(points, count, material, border), true);
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsMaterial& material,
                                          float border)
{
    return bodyWithShape(PhysicsShapeEdgeChain::create(points, count, material, border), true);
}

// ---- shapes -----------------------------------------------------------------------------

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment)
{
    // A shape already held is returned as it is, so its mass and moment are not counted twice.
    if (!shape || _shapes.contains(shape))
        return shape;
    shape->setBody(this);
    if (addMassAndMoment) {
        // The area has to grow before addMass, which derives the density from it. With areas 100
        // and 300 and masses 1 and 3, the second call finds 4 / 400 = 0.01; with the old area it
        // would be 0.04.
        _area += shape->getArea();
        addMass(shape->getMass());
        addMoment(shape->getMoment());
    }
    // Having a world is not enough: a disabled body, for one, keeps its _world while out of the
    // space. Its new shape is then only recorded in _shapes.
    if (_world && chipmunk::spaceContainsBody(_world->getSpace(), _chipmunkBody))
        _world->addShape(shape);
    _shapes.pushBack(shape);
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment)
{
    if (!shape || !_shapes.contains(shape))
        return;
    // The flag should match the one given to addShape: taking off a mass that was never added
    // leaves the sum too low. The area goes first here too, for the density.
    if (reduceMassAndMoment) {
        _area -= shape->getArea();
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    if (_world)
        _world->removeShape(shape);
    shape->_body = nullptr;
    shape->setBody(nullptr);
    // Comes last because it gives up the body's hold on the shape, which may be the final one; the
    // pointer must not be used after it.
    _shapes.eraseObject(shape);
}

void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment)
{
    if (PhysicsShape* shape = getShape(tag))
        removeShape(shape, reduceMassAndMoment);
}

void PhysicsBody::removeAllShapes(bool reduceMassAndMoment)
{
    // Each call erases the front shape, so the list shrinks until it is empty; an iterator over
    // _shapes would be invalidated by the erasing.
    while (!_shapes.empty())
        removeShape(_shapes.at(0), reduceMassAndMoment);
}

PhysicsShape* PhysicsBody::getShape(int tag) const
{
    // Tags need not be unique: the shape added first wins, so removing by tag takes out one shape
    // a call.
    for (PhysicsShape* shape : _shapes) {
        if (shape->getTag() == tag)
            return shape;
    }
    return nullptr;
}

// ---- forces and velocities --------------------------------------------------------------

void PhysicsBody::applyForce(const Vec2& force)
{
    applyForce(force, Vec2::ZERO);
}

void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset)
{
    // A static body or one of infinite mass cannot be accelerated, so the force is dropped.
    if (_dynamic && _mass != PHYSICS_INFINITY)
        chipmunk::bodyApplyForce(_chipmunkBody, force, offset);
}

void PhysicsBody::resetForces()
{
    chipmunk::bodyResetForces(_chipmunkBody);
}

void PhysicsBody::applyImpulse(const Vec2& impulse)
{
    applyImpulse(impulse, Vec2::ZERO);
}

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset)
{
    chipmunk::bodyApplyImpulse(_chipmunkBody, impulse, offset);
}

void PhysicsBody::applyTorque(float torque)
{
    // Woken first, as Chipmunk does not simulate a sleeping body and the torque would have no
    // effect.
    chipmunk::bodyActivate(_chipmunkBody);
    chipmunk::bodySetTorque(_chipmunkBody, torque);
}

void PhysicsBody::setVelocity(const Vec2& velocity)
{
    // A static body keeps its velocity; the request is dropped and not remembered for a later
    // setDynamic(true).
    if (!_dynamic)
        return;
    chipmunk::bodyActivate(_chipmunkBody);
    chipmunk::bodySetVelocity(_chipmunkBody, velocity);
}

Vec2 PhysicsBody::getVelocity()
{
    return chipmunk::bodyGetVelocity(_chipmunkBody);
}

void PhysicsBody::setAngularVelocity(float velocity)
{
    if (!_dynamic)
        return;
    chipmunk::bodyActivate(_chipmunkBody);
    chipmunk::bodySetAngularVelocity(_chipmunkBody, velocity);
}

Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point)
{
    return chipmunk::bodyGetVelocityAtLocalPoint(_chipmunkBody, point);
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point)
{
    return chipmunk::bodyGetVelocityAtWorldPoint(_chipmunkBody, point);
}

float PhysicsBody::getAngularVelocity()
{
    return static_cast<float>(chipmunk::bodyGetAngularVelocity(_chipmunkBody));
}

void PhysicsBody::setVelocityLimit(float limit)
{
    chipmunk::bodySetVelocityLimit(_chipmunkBody, limit);
}

float PhysicsBody::getVelocityLimit()
{
    return static_cast<float>(chipmunk::bodyGetVelocityLimit(_chipmunkBody));
}

void PhysicsBody::setAngularVelocityLimit(float limit)
{
    chipmunk::bodySetAngularVelocityLimit(_chipmunkBody, limit);
}

float PhysicsBody::getAngularVelocityLimit()
{
    return static_cast<float>(chipmunk::bodyGetAngularVelocityLimit(_chipmunkBody));
}

// ---- mass and moment --------------------------------------------------------------------

void PhysicsBody::setMass(float mass)
{
    if (mass <= 0.0f)
        return;
    // Replaces the whole sum, whatever the shapes contributed. Shapes added later count on top of
    // it, since the default flag is cleared.
    _mass = mass;
    _massIsDefault = false;
    // Infinite mass gives infinite density whatever the area. Otherwise mass 6 over area 300 gives
    // 0.02, and a body without area gets 0 instead of a division by zero.
    if (_mass == PHYSICS_INFINITY)
        _density = PHYSICS_INFINITY;
    else
        _density = _area > 0.0f ? _mass / _area : 0.0f;
    // While static the mass is only stored; setDynamic(true) passes it on.
    if (_dynamic)
        chipmunk::bodySetMass(_chipmunkBody, _mass);
}

void PhysicsBody::addMass(float mass)
{
    if (mass == PHYSICS_INFINITY) {
        _mass = PHYSICS_INFINITY;
        _density = PHYSICS_INFINITY;
        _massIsDefault = false;
    } else if (mass == -PHYSICS_INFINITY) {
        // The finite masses summed before an infinite one are not kept, so there is nothing to go
        // back to: the mass stays as it is until setMass gives a new one.
        return;
    } else {
        if (_massIsDefault) {
            _mass = 0.0f;
            _massIsDefault = false;
        }
        _mass += mass;
        // Removing that shape again gives 3 - 3 = 0, so the default returns along with its flag,
        // and the next shape starts from 0 once more. Written as a negation, the test also catches
        // a sum that is not a number.
        if (!(_mass > 0.0f)) {
            _mass = MASS_DEFAULT;
            _massIsDefault = true;
        }
        _density = _area > 0.0f ? _mass / _area : 0.0f;
    }
    if (_dynamic)
        chipmunk::bodySetMass(_chipmunkBody, _mass);
}

void PhysicsBody::setMoment(float moment)
{
    _moment = moment;
    _momentIsDefault = false;
    applyChipmunkMoment();
}

void PhysicsBody::addMoment(float moment)
{
    // An infinite moment sticks: finite amounts added or taken away afterwards are skipped, and
    // removing an infinite one returns early. setMoment replaces it.
    if (moment == PHYSICS_INFINITY) {
        _moment = PHYSICS_INFINITY;
        _momentIsDefault = false;
    } else if (moment == -PHYSICS_INFINITY) {
        return;
    } else if (_moment != PHYSICS_INFINITY) {
        // Works as for the mass: a first moment of 50 gives 50 and not 250, and taking it away
        // brings back the 200.
        if (_momentIsDefault) {
            _moment = 0.0f;
            _momentIsDefault = false;
        }
        _moment += moment;
        if (!(_moment > 0.0f)) {
            _moment = MOMENT_DEFAULT;
            _momentIsDefault = true;
        }
    }
    applyChipmunkMoment();
}

void PhysicsBody::applyChipmunkMoment()
{
    // With rotation off, Chipmunk holds an infinite moment, and writing the real one would let the
    // body turn again. In both skipped cases _moment keeps the value for setRotationEnable or
    // setDynamic to apply.
    if (_rotationEnabled && _dynamic)
        chipmunk::bodySetMoment(_chipmunkBody, _moment);
}

// ---- damping ----------------------------------------------------------------------------

void PhysicsBody::setLinearDamping(float damping)
{
    _linearDamping = damping;
    // Looks at both values, so setting one damping to 0 does not switch off the other. The flag
    // lets update return early for undamped bodies.
    _dampingActive = _linearDamping != 0.0f || _angularDamping != 0.0f;
}

void PhysicsBody::setAngularDamping(float damping)
{
    _angularDamping = damping;
    _dampingActive = _linearDamping != 0.0f || _angularDamping != 0.0f;
}

void PhysicsBody::update(float delta)
{
    // Only an awake, dynamic body with a node is damped; a sleeping one has no motion to slow
    // down.
    if (!_node || !_dampingActive || !_dynamic || chipmunk::bodyIsSleeping(_chipmunkBody))
        return;
    // The share of the velocity kept over this step: with delta 0.02, damping 0.5 keeps 0.99, so a
    // speed of 100 becomes 99. Damping 80 would give -0.6, which is clamped to 0 and stops the
    // body.
    const double linear = clampDamping(1.0f - delta * _linearDamping);
    const double angular = clampDamping(1.0f - delta * _angularDamping);
    const Vec2 velocity = chipmunk::bodyGetVelocity(_chipmunkBody);
    chipmunk::bodySetVelocity(_chipmunkBody, Vec2(static_cast<float>(velocity.x * linear), static_cast<float>(velocity.y * linear)));
    chipmunk::bodySetAngularVelocity(_chipmunkBody, chipmunk::bodyGetAngularVelocity(_chipmunkBody) * angular);
}

// ---- switches ---------------------------------------------------------------------------

void PhysicsBody::setDynamic(bool dynamic)
{
    if (dynamic == _dynamic)
        return;
    // _mass and _moment are left alone, so the way back to dynamic restores them along with any
    // change made to the sums while the body was static.
    _dynamic = dynamic;
    if (!dynamic) {
        // In or out of a space, the body becomes immovable; a body in a space
        // stays there among the static bodies.
        chipmunk::bodyConvertToStatic(_chipmunkBody);
        return;
    }
    // A body of a space rejoins its moving part, so the world steps it again.
    chipmunk::bodyConvertToDynamic(_chipmunkBody, _mass, _rotationEnabled ? _moment : PHYSICS_INFINITY);
}

void PhysicsBody::setRotationEnable(bool enable)
{
    if (enable == _rotationEnabled)
        return;
    // An infinite moment keeps torques from turning the body. _moment itself is not touched, so
    // enabling rotation brings back the current sum, including shapes added in between.
    chipmunk::bodySetMoment(_chipmunkBody, enable ? _moment : PHYSICS_INFINITY);
    _rotationEnabled = enable;
}

void PhysicsBody::setGravityEnable(bool enable)
{
    _gravityEnabled = enable;
    chipmunk::bodySetGravityEnabled(_chipmunkBody, enable);
}

void PhysicsBody::setEnable(bool enable)
{
    if (enable == _enabled)
        return;
    // Set before the world is called, so isEnabled already gives the new state during that call.
    // Without a world only the flag changes.
    _enabled = enable;
    if (_world) {
        if (enable)
            _world->addBodyOrDelay(this);
        else
            _world->removeBodyOrDelay(this);
    }
}

void PhysicsBody::setResting(bool rest) const
{
    const bool resting = isResting();
    if (rest && !resting)
        chipmunk::bodySleep(_chipmunkBody);
    else if (!rest && resting)
        chipmunk::bodyActivate(_chipmunkBody);
}

bool PhysicsBody::isResting() const
{
    return chipmunk::bodyIsSleeping(_chipmunkBody);
}

// ---- collision filters ------------------------------------------------------------------

void PhysicsBody::setCategoryBitmask(int bitmask)
{
    // The body keeps no mask of its own: a shape added later has its own value until this is
    // called again.
    for (PhysicsShape* shape : _shapes)
        shape->setCategoryBitmask(bitmask);
}

void PhysicsBody::setContactTestBitmask(int bitmask)
{
    for (PhysicsShape* shape : _shapes)
        shape->setContactTestBitmask(bitmask);
}

void PhysicsBody::setCollisionBitmask(int bitmask)
{
    for (PhysicsShape* shape : _shapes)
        shape->setCollisionBitmask(bitmask);
}

int PhysicsBody::getCategoryBitmask() const
{
    // Speaks for the first shape only; the others may differ if they were set one by one. Without
    // shapes the answer is -1, which has all bits set.
    return _shapes.empty() ? -1 : _shapes.at(0)->getCategoryBitmask();
}

int PhysicsBody::getContactTestBitmask() const
{
    return _shapes.empty() ? 0 : _shapes.at(0)->getContactTestBitmask();
}

int PhysicsBody::getCollisionBitmask() const
{
    return _shapes.empty() ? -1 : _shapes.at(0)->getCollisionBitmask();
}

void PhysicsBody::setGroup(int group)
{
    for (PhysicsShape* shape : _shapes)
        shape->setGroup(group);
}

int PhysicsBody::getGroup() const
{
    return _shapes.empty() ? 0 : _shapes.at(0)->getGroup();
}

// ---- placement --------------------------------------------------------------------------

void PhysicsBody::setPosition(const Vec2& position)
{
    // From here on getPosition reads the Chipmunk body and no longer follows the node.
    _positionPending = false;
    _recordedPosition = position;
    // The offset goes on here and comes off in getPosition: position (10, 20) with offset (5, 0)
    // puts the Chipmunk body at (15, 20) and still reads back as (10, 20).
    chipmunk::bodySetPosition(_chipmunkBody, position + _positionOffset);
}

const Vec2& PhysicsBody::getPosition()
{
    // While pending without a node, the last cached value is returned. The result refers to
    // _cachedPosition, which a later call may overwrite, so copy it to keep it.
    if (_positionPending) {
        if (_node)
            _cachedPosition = nodeWorldPosition();
    } else {
        _cachedPosition = chipmunk::bodyGetPosition(_chipmunkBody) - _positionOffset;
    }
    return _cachedPosition;
}

void PhysicsBody::setRotation(float rotation)
{
    _cachedRotation = rotation;
    // Degrees to radians with the sign turned: 90 clockwise with no offset becomes about -1.5708.
    // The angle is kept so that getRotation can tell whether the body has turned since.
    _cachedAngle = static_cast<double>(rotation + _rotationOffset) * -0.017453292519943295;
    chipmunk::bodySetAngle(_chipmunkBody, _cachedAngle);
}

float PhysicsBody::getRotation()
{
    const double angle = chipmunk::bodyGetAngle(_chipmunkBody);
    // An equal angle means the cached degrees still hold, so a rotation that was set reads back
    // exactly, without rounding from the conversion. Otherwise the new angle is converted and the
    // offset taken off.
    if (angle != _cachedAngle) {
        _cachedAngle = angle;
        _cachedRotation = static_cast<float>(angle * -180.0 / M_PI - _rotationOffset);
    }
    return _cachedRotation;
}

Vec2 PhysicsBody::nodeWorldPosition() const
{
    Node* parent = _node->getParent();
    // A node's position is relative to its parent; without a parent it already is the world
    // position.
    return parent ? parent->convertToWorldSpace(_node->getPosition()) : _node->getPosition();
}

void PhysicsBody::placeAtNode()
{
    if (!_node)
        return;
    // In a world the scene graph pushes only the nodes that moved since: a
    // simulated body is ahead of its node until the next visit.
    if (_world) {
        _world->pushNodeTransformsIfDue();
        return;
    }
    // Only the Chipmunk body moves: the body's position still follows the
    // node until it is set.
    chipmunk::bodySetPosition(_chipmunkBody, nodeWorldPosition() + _positionOffset);
    // The rotations of the node and its ancestors, added up as the scene
    // graph does when it pushes its nodes into their bodies: all but a scene
    // at the root.
    float rotation = 0.0f;
    for (Node* node = _node; node; node = node->getParent()) {
        // A sprite turned 30 in a layer turned 15 gives 45, even if the scene above them is turned
        // too. A root that is not a scene does count.
        if (node->getParent() || !dynamic_cast<Scene*>(node))
            rotation += node->getRotationSkewX();
    }
    // Goes through the setter, unlike the position: rotation has no pending state, and the setter
    // adds the offset and refreshes the cache.
    setRotation(rotation);
}

void PhysicsBody::setScale(float sx, float sy)
{
    for (PhysicsShape* shape : _shapes)
        shape->setScale(sx, sy);
}

void PhysicsBody::setPositionOffset(const Vec2& position)
{
    if (_positionOffset.equals(position))
        return;
    // Read under the old offset and set again under the new one, so the reported position stays
    // and the Chipmunk body shifts by the difference. It also ends the pending state, as any
    // setPosition does.
    const Vec2 current = getPosition();
    _positionOffset = position;
    setPosition(current);
}

void PhysicsBody::setRotationOffset(float rotation)
{
    // Measured against the stored offset: from 10, a change to 10.4 is ignored, but a following
    // one to 10.8 is applied.
    if (!(std::fabs(_rotationOffset - rotation) > 0.5f))
        return;
    // Has to be read before the offset changes, or getRotation could take the new offset off an
    // angle that was set with the old one.
    const float current = getRotation();
    _rotationOffset = rotation;
    setRotation(current);
}

Vec2 PhysicsBody::world2Local(const Vec2& point)
{
    return chipmunk::bodyWorldToLocal(_chipmunkBody, point);
}

Vec2 PhysicsBody::local2World(const Vec2& point)
{
    return chipmunk::bodyLocalToWorld(_chipmunkBody, point);
}

// ---- links ------------------------------------------------------------------------------

void PhysicsBody::removeFromWorld()
{
    if (_world)
        _world->removeBody(this);
}

void PhysicsBody::addJointToList(PhysicsJoint* joint)
{
    // A joint may be in only one of the two lists, and once in it: the destructor joins them and
    // deletes every entry, so a repeated one would be deleted twice.
    _unlistedJoints.erase(std::remove(_unlistedJoints.begin(), _unlistedJoints.end(), joint), _unlistedJoints.end());
    if (std::find(_joints.begin(), _joints.end(), joint) == _joints.end())
        _joints.push_back(joint);
}

void PhysicsBody::removeJointFromList(PhysicsJoint* joint)
{
    // Cleared from both lists, as the caller need not know which one holds it. The body no longer
    // deletes this joint afterwards.
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
    _unlistedJoints.erase(std::remove(_unlistedJoints.begin(), _unlistedJoints.end(), joint), _unlistedJoints.end());
}

void PhysicsBody::unlistJoint(PhysicsJoint* joint)
{
    // Moves the joint across, so getJoints stops showing it while the destructor still finds it.
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
    if (std::find(_unlistedJoints.begin(), _unlistedJoints.end(), joint) == _unlistedJoints.end())
        _unlistedJoints.push_back(joint);
}

} // namespace kite
