/*
 * Wraps a single Chipmunk segment on the shared static body. init adds that segment before it
 * succeeds, so the getters can take the front of _chipmunkShapes without checking for an empty
 * list.
 */
#include "kite/physics/shapes/PhysicsShapeEdgeSegment.h"

#include "kite/physics/core/ChipmunkAdapter.h"

namespace kite {

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b,
                                                         const PhysicsMaterial& material, float border)
{
    auto* shape = new PhysicsShapeEdgeSegment();
    if (shape->init(a, b, material, border)) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

PhysicsShapeEdgeSegment::~PhysicsShapeEdgeSegment() = default;

bool PhysicsShapeEdgeSegment::init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border)
{
    _type = Type::EDGESEGMENT;
    chipmunk::Shape* shape = chipmunk::segmentShapeNew(sharedStaticBody(), a, b, border);
    if (!shape)
        return false;
    addShape(shape);
    initEdge(material);
    return true;
}

Vec2 PhysicsShapeEdgeSegment::getPointA() const
{
    // This reads the world-space end, while getCenter works from the local ends, so the two must
    // not be mixed without a conversion.
    return chipmunk::segmentShapeGetWorldA(_chipmunkShapes.front());
}

Vec2 PhysicsShapeEdgeSegment::getPointB() const
{
    return chipmunk::segmentShapeGetWorldB(_chipmunkShapes.front());
}

Vec2 PhysicsShapeEdgeSegment::getCenter()
{
    chipmunk::Shape* shape = _chipmunkShapes.front();
    // The midpoint of the local ends: (0, 0) and (4, 2) give (2, 1).
    return (chipmunk::segmentShapeGetA(shape) + chipmunk::segmentShapeGetB(shape)) / 2.0f;
}

void PhysicsShapeEdgeSegment::updateScale()
{
    scaleSegments();
    PhysicsShape::updateScale();
}

} // namespace kite
