/*
 * Builds a closed rectangle outline from four Chipmunk segments with the offset already in their
 * endpoints. Since no field stores that offset, getOffset has to recover it from the geometry.
 */
#include "kite/physics/shapes/PhysicsShapeEdgeBox.h"

#include "kite/physics/core/ChipmunkAdapter.h"

namespace kite {

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const PhysicsMaterial& material, float border,
                                                 const Vec2& offset)
{
    auto* shape = new PhysicsShapeEdgeBox();
    if (shape->init(size, material, border, offset)) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

PhysicsShapeEdgeBox::~PhysicsShapeEdgeBox() = default;

bool PhysicsShapeEdgeBox::init(const Size& size, const PhysicsMaterial& material, float border, const Vec2& offset)
{
    _type = Type::EDGEBOX;
    const float w = size.width;
    const float h = size.height;
    const Vec2 corners[4] = {
        Vec2(-w / 2 + offset.x, -h / 2 + offset.y),
        Vec2(w / 2 + offset.x, -h / 2 + offset.y),
        Vec2(w / 2 + offset.x, h / 2 + offset.y),
        Vec2(-w / 2 + offset.x, h / 2 + offset.y),
    };
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the loop: for i = 3 the segment runs from corner 3 back to corner 0.
        chipmunk::Shape* shape = chipmunk::segmentShapeNew(sharedStaticBody(), corners[i], corners[(i + 1) % 4], border);
        if (!shape)
            return false;
        addShape(shape);
    }
    initEdge(material);
    return true;
}

// Depends on a getCenter that works from the points: the one in PhysicsShape calls getOffset, and
// the two would call each other without end.
Vec2 PhysicsShapeEdgeBox::getOffset()
{
    return getCenter();
}

} // namespace kite
