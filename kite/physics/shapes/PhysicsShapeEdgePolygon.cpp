/*
 * Builds a closed outline out of Chipmunk segments on the shared static body and keeps them in
 * _chipmunkShapes. create hands out an autoreleased object only when init succeeds. The points are
 * not stored apart: the count, the points and the centre are read back from the segments, so they
 * follow whatever updateScale does to them.
 */
#include "kite/physics/shapes/PhysicsShapeEdgePolygon.h"

#include "kite/physics/core/ChipmunkAdapter.h"

#include <vector>

namespace kite {

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const PhysicsMaterial& material, float border)
{
    auto* shape = new PhysicsShapeEdgePolygon();
    if (shape->init(points, count, material, border)) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

PhysicsShapeEdgePolygon::~PhysicsShapeEdgePolygon() = default;

bool PhysicsShapeEdgePolygon::init(const Vec2* points, int count, const PhysicsMaterial& material, float border)
{
    _type = Type::EDGEPOLYGON;
    if (!points || count < 1)
        return false;
    for (int i = 0; i < count; ++i) {
        // The modulo closes the outline: with 4 points, i = 3 joins points[3] to points[0].
        chipmunk::Shape* shape = chipmunk::segmentShapeNew(sharedStaticBody(), points[i], points[(i + 1) % count], border);
        if (!shape)
            return false;
        addShape(shape);
    }
    initEdge(material);
    return true;
}

void PhysicsShapeEdgePolygon::getPoints(Vec2* outPoints) const
{
    // Each side starts where the one before it ended, so the A ends alone give each corner once.
    for (size_t i = 0; i < _chipmunkShapes.size(); ++i)
        outPoints[i] = chipmunk::segmentShapeGetA(_chipmunkShapes[i]);
}

int PhysicsShapeEdgePolygon::getPointsCount() const
{
    return static_cast<int>(_chipmunkShapes.size());
}

Vec2 PhysicsShapeEdgePolygon::getCenter()
{
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    return chipmunk::centroidForPoly(points.data(), getPointsCount());
}

void PhysicsShapeEdgePolygon::updateScale()
{
    scaleSegments();
    PhysicsShape::updateScale();
}

} // namespace kite
