#pragma once
// kite::PhysicsShapeEdgeSegment: one thick segment; its mass and moment are
// infinite.

#include "kite/physics/shapes/PhysicsShape.h"

namespace kite {

class PhysicsShapeEdgeSegment : public PhysicsShape
{
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1.0f);

    ~PhysicsShapeEdgeSegment() override;

    Vec2 getCenter() override;
    void updateScale() override;

    // The endpoints in world space as the last step placed them.
    Vec2 getPointA() const;
    Vec2 getPointB() const;

protected:
    bool init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border);
};

} // namespace kite
