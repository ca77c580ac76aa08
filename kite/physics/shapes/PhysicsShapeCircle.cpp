/*
 * Wraps a single Chipmunk circle and reads radius and offset back from it, so the class keeps no
 * copy that could go stale after scaling. The static helpers do the arithmetic, and the overrides
 * feed them the current radius, offset and mass.
 */
#include "kite/physics/shapes/PhysicsShapeCircle.h"

#include "kite/physics/core/ChipmunkAdapter.h"

#include <cmath>

namespace kite {

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    auto* shape = new PhysicsShapeCircle();
    if (shape->init(radius, material, offset)) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

PhysicsShapeCircle::~PhysicsShapeCircle() = default;

bool PhysicsShapeCircle::init(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    _type = Type::CIRCLE;
    chipmunk::Shape* shape = chipmunk::circleShapeNew(sharedStaticBody(), radius, offset);
    if (!shape)
        return false;
    // Registration comes before initSolid, which asks for the area and so reads the radius from
    // the first registered shape.
    addShape(shape);
    initSolid(material);
    return true;
}

float PhysicsShapeCircle::calculateArea(float radius)
{
    return static_cast<float>(chipmunk::areaForCircle(0.0, radius));
}

float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset)
{
    // An infinite mass must give exactly PHYSICS_INFINITY, not a product with the radius.
    if (mass == PHYSICS_INFINITY)
        return PHYSICS_INFINITY;
    // The inner radius of 0.0 means a full disc. Mass 2 and radius 3 with no offset give 2 * 9 / 2
    // = 9; an offset adds mass times its squared length.
    return static_cast<float>(chipmunk::momentForCircle(mass, 0.0, radius, offset));
}

float PhysicsShapeCircle::calculateArea()
{
    return calculateArea(getRadius());
}

float PhysicsShapeCircle::calculateDefaultMoment()
{
    return calculateMoment(_mass, getRadius(), getOffset());
}

Vec2 PhysicsShapeCircle::getOffset()
{
    return chipmunk::circleShapeGetOffset(_chipmunkShapes.front());
}

float PhysicsShapeCircle::getRadius() const
{
    return static_cast<float>(chipmunk::circleShapeGetRadius(_chipmunkShapes.front()));
}

void PhysicsShapeCircle::updateScale()
{
    // X alone is enough because setScale refuses uneven scales for circles. The absolute value
    // keeps the radius from turning negative when the scale changes sign. From scale 1 to 2,
    // radius 5 and offset (3, 0) become 10 and (6, 0).
    const float factor = std::fabs(_pendingScaleX / _appliedScaleX);
    chipmunk::Shape* shape = _chipmunkShapes.front();
    chipmunk::circleShapeSetOffset(shape, chipmunk::circleShapeGetOffset(shape) * factor);
    chipmunk::circleShapeSetRadius(shape, chipmunk::circleShapeGetRadius(shape) * factor);
    PhysicsShape::updateScale();
}

} // namespace kite
