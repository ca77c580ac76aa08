/*
 * Draws each shape and joint handed to it as polygons, segments and dots on one draw node that
 * hangs on the world's scene. The world calls begin(), which wipes the last picture, then the draw
 * methods, then end(). Positions are read from Chipmunk's bodies, shapes and constraints at the
 * time of the call and not from the nodes, so the picture shows what the simulation works with.
 */
#include "kite/physics/PhysicsDebugDraw.h"

#include "kite/2d/Scene.h"
#include "kite/2d/draw/DrawNode.h"
#include "kite/physics/core/ChipmunkAdapter.h"
#include "kite/physics/PhysicsBody.h"
#include "kite/physics/joints/PhysicsJoint.h"
#include "kite/physics/shapes/PhysicsShape.h"
#include "kite/physics/PhysicsWorld.h"

#include <cmath>
#include <vector>

namespace kite {

PhysicsDebugDraw::PhysicsDebugDraw(PhysicsWorld& world)
    : _drawNode(DrawNode::create())
    , _world(world)
{
    // This reference is the drawer's own, besides the scene's. It keeps the node valid for the
    // destructor even if the scene has dropped its children by then.
    _drawNode->retain();
    _world.getScene().addChild(_drawNode);
}

PhysicsDebugDraw::~PhysicsDebugDraw()
{
    // The node leaves the scene while the drawer still holds it; the release comes last because it
    // may free the node.
    _drawNode->removeFromParent();
    _drawNode->release();
}

// The world draws nothing in a frame for which this returns false, so an override can refuse.
bool PhysicsDebugDraw::begin()
{
    _drawNode->clear();
    return true;
}

void PhysicsDebugDraw::end() {}

void PhysicsDebugDraw::drawShape(PhysicsShape& shape)
{
    const Color4F fillColor(1.0f, 0.0f, 0.0f, 0.3f);
    const Color4F outlineColor(1.0f, 0.0f, 0.0f, 1.0f);
    for (chipmunk::Shape* chipmunkShape : shape.getChipmunkShapes()) {
        switch (chipmunk::shapeGetKind(chipmunkShape)) {
        case chipmunk::ShapeKind::CIRCLE: {
            // The offset is not turned with the body.
            const Vec2 center = chipmunk::bodyGetPosition(chipmunk::shapeGetBody(chipmunkShape)) + chipmunk::circleShapeGetOffset(chipmunkShape);
            const float radius = static_cast<float>(chipmunk::circleShapeGetRadius(chipmunkShape));
            Vec2 points[12];
            for (int i = 0; i < 12; ++i) {
                // Twelve corners lie 30 degrees apart around the centre: i = 3 gives pi / 2, which
                // is the point one radius straight above it.
                const float angle = static_cast<float>(i * M_PI / 12 * 2);
                points[i] = center + Vec2(std::cos(angle), std::sin(angle)) * radius;
            }
            _drawNode->drawPolygon(points, 12, fillColor, 1.0f, outlineColor);
            break;
        }
        case chipmunk::ShapeKind::SEGMENT: {
            const float radius = static_cast<float>(chipmunk::segmentShapeGetRadius(chipmunkShape));
            // A segment of radius 0 would have no thickness to show, so it is drawn with 1; a
            // radius of 5 is drawn as 5.
            _drawNode->drawSegment(chipmunk::segmentShapeGetWorldA(chipmunkShape),
                                   chipmunk::segmentShapeGetWorldB(chipmunkShape), radius == 0.0f ? 1.0f : radius,
                                   outlineColor);
            break;
        }
        case chipmunk::ShapeKind::POLYGON: {
            const int count = chipmunk::polyShapeGetCount(chipmunkShape);
            std::vector<Vec2> points(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                points[static_cast<size_t>(i)] = chipmunk::polyShapeGetWorldVert(chipmunkShape, i);
            _drawNode->drawPolygon(points.data(), count, fillColor, 1.0f, outlineColor);
            break;
        }
        }
    }
}

void PhysicsDebugDraw::drawJoint(PhysicsJoint& joint)
{
    const Color4F lineColor(0.0f, 0.0f, 1.0f, 1.0f);
    const Color4F pointColor(0.0f, 1.0f, 0.0f, 1.0f);
    // One joint may hold several constraints, each drawn by its own kind. A joint whose
    // constraints are not made yet draws nothing.
    for (chipmunk::Constraint* constraint : joint.getChipmunkConstraints()) {
        chipmunk::Body* bodyA = chipmunk::constraintGetBodyA(constraint);
        chipmunk::Body* bodyB = chipmunk::constraintGetBodyB(constraint);
        // Anchors are stored in the body's own coordinates and must be turned into world ones
        // before drawing.
        const Vec2 anchorB = chipmunk::bodyLocalToWorld(bodyB, chipmunk::constraintGetAnchorB(constraint));
        switch (chipmunk::constraintGetKind(constraint)) {
        case chipmunk::ConstraintKind::PIN:
        case chipmunk::ConstraintKind::SLIDE:
        case chipmunk::ConstraintKind::DAMPED_SPRING: {
            const Vec2 anchorA = chipmunk::bodyLocalToWorld(bodyA, chipmunk::constraintGetAnchorA(constraint));
            _drawNode->drawSegment(anchorA, anchorB, 1.0f, lineColor);
            _drawNode->drawDot(anchorA, 2.0f, pointColor);
            _drawNode->drawDot(anchorB, 2.0f, pointColor);
            break;
        }
        // A pivot has no length, so there is no line. The two dots coincide while the joint holds
        // and drift apart when it is strained.
        case chipmunk::ConstraintKind::PIVOT:
            _drawNode->drawDot(chipmunk::bodyLocalToWorld(bodyA, chipmunk::constraintGetAnchorA(constraint)), 2.0f,
                               pointColor);
            _drawNode->drawDot(anchorB, 2.0f, pointColor);
            break;
        case chipmunk::ConstraintKind::GROOVE:
            // The groove belongs to body A, so both of its ends go through A; the dot is B's
            // anchor, which slides along it.
            _drawNode->drawSegment(chipmunk::bodyLocalToWorld(bodyA, chipmunk::grooveJointGetGrooveA(constraint)),
                                   chipmunk::bodyLocalToWorld(bodyA, chipmunk::grooveJointGetGrooveB(constraint)),
                                   1.0f, lineColor);
            _drawNode->drawDot(anchorB, 2.0f, pointColor);
            break;
        case chipmunk::ConstraintKind::OTHER:
            break;
        }
    }
}

void PhysicsDebugDraw::drawContact() {}

} // namespace kite
