#pragma once
// kite::PhysicsShapeEdgePolygon: the closed outline of points, one segment
// a side; its mass and moment are infinite.

#include "kite/physics/shapes/PhysicsShape.h"

namespace kite {

class PhysicsShapeEdgePolygon : public PhysicsShape
{
public:
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1.0f);

    ~PhysicsShapeEdgePolygon() override;

    Vec2 getCenter() override;
    void updateScale() override;

    // The first endpoint of every side, in order.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border);
};

} // namespace kite
