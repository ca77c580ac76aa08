/*
 * Builds an open line of Chipmunk segments, one between each pair of neighbouring points, with no
 * segment from last to first. The points are not stored: getPoints rebuilds them from the
 * segments, so getCenter follows any scaling done by updateScale.
 */
#include "kite/physics/shapes/PhysicsShapeEdgeChain.h"

#include "kite/physics/core/ChipmunkAdapter.h"

#include <vector>

namespace kite {

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count, const PhysicsMaterial& material,
                                                     float border)
{
    auto* shape = new PhysicsShapeEdgeChain();
    if (shape->init(points, count, material, border)) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

PhysicsShapeEdgeChain::~PhysicsShapeEdgeChain() = default;

bool PhysicsShapeEdgeChain::init(const Vec2* points, int count, const PhysicsMaterial& material, float border)
{
    _type = Type::EDGECHAIN;
    // A chain needs a segment: its points and centre are read from them.
    if (!points || count < 2)
        return false;
    for (int i = 0; i + 1 < count; ++i) {
        chipmunk::Shape* shape = chipmunk::segmentShapeNew(sharedStaticBody(), points[i], points[i + 1], border);
        // Segments made before a failure are already registered, so they are freed when create
        // deletes the shape.
        if (!shape)
            return false;
        addShape(shape);
    }
    initEdge(material);
    return true;
}

// The caller provides room for getPointsCount() points. Each segment gives its start and the last
// one also its end: segments AB and BC yield A, B and then C.
void PhysicsShapeEdgeChain::getPoints(Vec2* outPoints) const
{
    size_t i = 0;
    for (; i < _chipmunkShapes.size(); ++i)
        outPoints[i] = chipmunk::segmentShapeGetA(_chipmunkShapes[i]);
    outPoints[i] = chipmunk::segmentShapeGetB(_chipmunkShapes.back());
}

int PhysicsShapeEdgeChain::getPointsCount() const
{
    return static_cast<int>(_chipmunkShapes.size()) + 1;
}

Vec2 PhysicsShapeEdgeChain::getCenter()
{
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    return chipmunk::centroidForPoly(points.data(), getPointsCount());
}

void PhysicsShapeEdgeChain::updateScale()
{
    // The segments are scaled first, because the base call makes the applied scale equal to the
    // pending one and the ratio would be lost.
    scaleSegments();
    PhysicsShape::updateScale();
}

} // namespace kite
