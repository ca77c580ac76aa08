#pragma once
// kite::PhysicsShapePolygon: a convex polygon of clockwise points, moved by
// an offset. Points that are not convex and clockwise make no shape.

#include "kite/physics/shapes/PhysicsShape.h"

namespace kite {

class PhysicsShapePolygon : public PhysicsShape
{
public:
    static PhysicsShapePolygon* create(const Vec2* points, int count,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       const Vec2& offset = Vec2::ZERO);
    static float calculateArea(const Vec2* points, int count);
    static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO);

    ~PhysicsShapePolygon() override;

    float calculateDefaultMoment() override;
    float calculateArea() override;
    Vec2 getCenter() override;
    void updateScale() override;

    // Local vertices, offset included, in their clockwise order.
    Vec2 getPoint(int i) const;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset);
    // Rebuilds the Chipmunk polygon of the points.
    bool initPolygon(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset);
};

} // namespace kite
