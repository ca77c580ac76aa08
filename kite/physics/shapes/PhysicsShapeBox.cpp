/*
 * Makes a rectangle as a four-point polygon, leaving the Chipmunk shape and mass to initPolygon.
 * The corner order set in init is what getSize relies on to tell width from height.
 */
#include "kite/physics/shapes/PhysicsShapeBox.h"

namespace kite {

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    auto* shape = new PhysicsShapeBox();
    if (shape->init(size, material, offset)) {
        shape->autorelease();
        return shape;
    }
    delete shape;
    return nullptr;
}

PhysicsShapeBox::~PhysicsShapeBox() = default;

bool PhysicsShapeBox::init(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    _type = Type::BOX;
    const double w = size.width;
    const double h = size.height;
    // Clockwise from the lower left, around the origin; the offset is passed on separately. A size
    // of 4 by 2 gives (-2, -1), (-2, 1), (2, 1), (2, -1).
    const Vec2 points[4] = {
        Vec2(static_cast<float>(-w / 2), static_cast<float>(-h / 2)),
        Vec2(static_cast<float>(-w / 2), static_cast<float>(h / 2)),
        Vec2(static_cast<float>(w / 2), static_cast<float>(h / 2)),
        Vec2(static_cast<float>(w / 2), static_cast<float>(-h / 2)),
    };
    return initPolygon(points, 4, material, offset);
}

Vec2 PhysicsShapeBox::getOffset()
{
    return getCenter();
}

Size PhysicsShapeBox::getSize() const
{
    // Points 1 and 2 span the top side, points 0 and 1 the left one.
    return Size((getPoint(2) - getPoint(1)).length(), (getPoint(1) - getPoint(0)).length());
}

} // namespace kite
