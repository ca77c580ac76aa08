#pragma once
// kite::PhysicsShapeCircle: a disc of a radius around an offset from the
// body's centre. It scales uniformly only.

#include "kite/physics/shapes/PhysicsShape.h"

namespace kite {

class PhysicsShapeCircle : public PhysicsShape
{
public:
    static PhysicsShapeCircle* create(float radius, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

    ~PhysicsShapeCircle() override;

    float calculateDefaultMoment() override;
    float calculateArea() override;
    Vec2 getOffset() override;
    void updateScale() override;

    float getRadius() const;

protected:
    bool init(float radius, const PhysicsMaterial& material, const Vec2& offset);
};

} // namespace kite
