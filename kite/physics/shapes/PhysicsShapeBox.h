#pragma once
// kite::PhysicsShapeBox: a rectangle of a size centred on an offset.

#include "kite/physics/shapes/PhysicsShapePolygon.h"

namespace kite {

class PhysicsShapeBox : public PhysicsShapePolygon
{
public:
    static PhysicsShapeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO);

    ~PhysicsShapeBox() override;

    Vec2 getOffset() override;
    // Follows scaling: the lengths of the box's current sides.
    Size getSize() const;

protected:
    bool init(const Size& size, const PhysicsMaterial& material, const Vec2& offset);
};

} // namespace kite
