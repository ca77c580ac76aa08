/*
 * Keeps the engine's view of a collision shape in step with the Chipmunk shapes that carry it. A
 * kind such as the circle makes its Chipmunk shape on the shared static body, registers it with
 * addShape and then calls initSolid; edge kinds call initEdge instead. Later changes of mass or
 * moment are also passed to the owning body through PhysicsOwnerHook. Scaling goes from setScale
 * through the virtual updateScale, where the geometry changes before the new scale is recorded.
 */
#include "kite/physics/shapes/PhysicsShape.h"

#include "kite/physics/core/ChipmunkAdapter.h"
#include "kite/physics/core/PhysicsOwnerHook.h"

#include <cmath>

namespace kite {

// Holds raw pointers: addShape makes an entry and the destructor removes it. Several Chipmunk
// shapes may lead to the same PhysicsShape.
std::unordered_map<chipmunk::Shape*, PhysicsShape*> PhysicsShape::s_physicsShapeMap;

PhysicsShape::PhysicsShape()
    : _body(nullptr)
    , _type(Type::UNKNOWN)
    , _area(0.0f)
    , _mass(0.0f)
    , _moment(0.0f)
    , _appliedScaleX(1.0f)
    , _appliedScaleY(1.0f)
    , _pendingScaleX(1.0f)
    , _pendingScaleY(1.0f)
    , _tag(0)
    , _categoryBitmask(-1)
    , _collisionBitmask(-1)
    , _contactTestBitmask(0)
    , _group(0)
{
    sharedStaticBody();
}

// Also cleans up after an init that failed part of the way, since create deletes the object. The
// map entry goes before the Chipmunk shape is freed, so no lookup can reach an owner through a
// dead pointer.
PhysicsShape::~PhysicsShape()
{
    for (chipmunk::Shape* shape : _chipmunkShapes) {
        s_physicsShapeMap.erase(shape);
        chipmunk::shapeFree(shape);
    }
}

chipmunk::Body* PhysicsShape::sharedStaticBody()
{
    // Made once and kept for the life of the process.
    static chipmunk::Body* const body = chipmunk::bodyNewStatic();
    return body;
}

PhysicsShape* PhysicsShape::getShapeOf(chipmunk::Shape* shape)
{
    auto it = s_physicsShapeMap.find(shape);
    return it != s_physicsShapeMap.end() ? it->second : nullptr;
}

// Takes ownership of the Chipmunk shape, which the destructor frees.
void PhysicsShape::addShape(chipmunk::Shape* shape)
{
    if (!shape)
        return;
    chipmunk::shapeSetGroup(shape, _group);
    _chipmunkShapes.push_back(shape);
    s_physicsShapeMap[shape] = this;
}

void PhysicsShape::initSolid(const PhysicsMaterial& material)
{
    // The order matters: the moment is worked out from _mass, and the area is read from the
    // geometry, so the Chipmunk shapes must already be registered. An area of 200 with density 0.5
    // gives a mass of 100.
    _area = calculateArea();
    // Infinite density is stored as exactly PHYSICS_INFINITY, not as a product, because later code
    // compares the mass with that constant.
    _mass = material.density == PHYSICS_INFINITY ? PHYSICS_INFINITY : _area * material.density;
    _moment = calculateDefaultMoment();
    setMaterial(material);
}

void PhysicsShape::initEdge(const PhysicsMaterial& material)
{
    // The area stays at zero, so a finite density in the material can't replace this infinite mass
    // when setMaterial reaches setDensity.
    _mass = PHYSICS_INFINITY;
    _moment = PHYSICS_INFINITY;
    setMaterial(material);
}

void PhysicsShape::setMass(float mass)
{
    if (mass < 0.0f)
        return;
    if (_body) {
        PhysicsOwnerHook* owners = PhysicsOwnerHook::installed();
        // The old share is taken out before the new one goes in, and _mass changes last because
        // its old value is needed here. Going from 2 to 5 sends -2 and then 5, a net 3. The moment
        // is not recalculated.
        owners->addBodyMass(_body, -_mass);
        owners->addBodyMass(_body, mass);
    }
    _mass = mass;
}

void PhysicsShape::setMoment(float moment)
{
    if (moment < 0.0f)
        return;
    if (_body) {
        PhysicsOwnerHook* owners = PhysicsOwnerHook::installed();
        owners->addBodyMoment(_body, -_moment);
        owners->addBodyMoment(_body, moment);
    }
    _moment = moment;
}

void PhysicsShape::setDensity(float density)
{
    if (density < 0.0f)
        return;
    _material.density = density;
    if (density == PHYSICS_INFINITY)
        setMass(PHYSICS_INFINITY);
    else if (_area > 0.0f)
        setMass(_area * density);
}

void PhysicsShape::setRestitution(float restitution)
{
    _material.restitution = restitution;
    for (chipmunk::Shape* shape : _chipmunkShapes)
        chipmunk::shapeSetElasticity(shape, restitution);
}

void PhysicsShape::setFriction(float friction)
{
    _material.friction = friction;
    for (chipmunk::Shape* shape : _chipmunkShapes)
        chipmunk::shapeSetFriction(shape, friction);
}

// Goes through the setters so that the mass and the Chipmunk shapes follow, which assigning
// _material alone wouldn't do.
void PhysicsShape::setMaterial(const PhysicsMaterial& material)
{
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setGroup(int group)
{
    if (group < 0) {
        for (chipmunk::Shape* shape : _chipmunkShapes)
            chipmunk::shapeSetGroup(shape, group);
    }
    _group = group;
}

bool PhysicsShape::containsPoint(const Vec2& point) const
{
    for (chipmunk::Shape* shape : _chipmunkShapes) {
        if (chipmunk::shapeContainsPoint(shape, point))
            return true;
    }
    return false;
}

void PhysicsShape::setScale(float sx, float sy)
{
    if (sx == _appliedScaleX && sy == _appliedScaleY)
        return;
    // A circle can't become an ellipse, so an uneven scale is ignored and the old one stays.
    if (_type == Type::CIRCLE && sx != sy)
        return;
    _pendingScaleX = sx;
    _pendingScaleY = sy;
    updateScale();
}

// Overrides call this last: they need the ratio of pending to applied scale, which becomes 1 once
// the two are equal.
void PhysicsShape::updateScale()
{
    _appliedScaleX = _pendingScaleX;
    _appliedScaleY = _pendingScaleY;
}

void PhysicsShape::scaleSegments()
{
    // The endpoints already carry the applied scale, so only the ratio is used. Going from scale 2
    // to 3 gives 1.5, and an endpoint x of 20 becomes 30.
    const float factorX = _pendingScaleX / _appliedScaleX;
    const float factorY = _pendingScaleY / _appliedScaleY;
    for (chipmunk::Shape* shape : _chipmunkShapes) {
        Vec2 a = chipmunk::segmentShapeGetA(shape);
        Vec2 b = chipmunk::segmentShapeGetB(shape);
        a.x *= factorX;
        a.y *= factorY;
        b.x *= factorX;
        b.y *= factorY;
        chipmunk::segmentShapeSetEndpoints(shape, a, b);
    }
}

void PhysicsShape::setBody(PhysicsBody* body)
{
    // Only a repeated non-null body returns early; null goes on and puts the shapes on the static
    // body.
    if (body && _body == body)
        return;
    if (_body)
        PhysicsOwnerHook::installed()->removeBodyShape(_body, this);
    chipmunk::Body* target = body ? PhysicsOwnerHook::installed()->getChipmunkBody(body) : sharedStaticBody();
    for (chipmunk::Shape* shape : _chipmunkShapes)
        chipmunk::shapeSetBody(shape, target);
    _body = body;
}

void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center)
{
    // After this the centroid is at the origin, so adding the centre puts it there. A square from
    // 0 to 2 on both axes first spans -1 to 1, then 4 to 6 for a centre of (5, 5).
    chipmunk::recenterPoly(points, count);
    if (center != Vec2::ZERO) {
        for (int i = 0; i < count; ++i)
            points[i] += center;
    }
}

Vec2 PhysicsShape::getPolyonCenter(const Vec2* points, int count)
{
    return chipmunk::centroidForPoly(points, count);
}

} // namespace kite
