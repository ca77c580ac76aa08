/*
 * Takes scaling and point access from the edge polygon class and adds its own construction and
 * offset; create is the way in, since init is protected.
 */
#pragma once
// kite::PhysicsShapeEdgeBox: the outline of a rectangle, four segments.

#include "kite/physics/shapes/PhysicsShapeEdgePolygon.h"

namespace kite {

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon
{
public:
    static PhysicsShapeEdgeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 1.0f, const Vec2& offset = Vec2::ZERO);

    ~PhysicsShapeEdgeBox() override;

    Vec2 getOffset() override;

protected:
    bool init(const Size& size, const PhysicsMaterial& material, float border, const Vec2& offset);
};

} // namespace kite
