#pragma once
// kite::PhysicsShapeEdgeChain: an open line through points, one segment
// between neighbours; its mass and moment are infinite. Fewer than two
// points make no chain.

#include "kite/physics/shapes/PhysicsShape.h"

namespace kite {

class PhysicsShapeEdgeChain : public PhysicsShape
{
public:
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1.0f);

    ~PhysicsShapeEdgeChain() override;

    Vec2 getCenter() override;
    void updateScale() override;

    // The first endpoint of every segment, then the last segment's end.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;

protected:
    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border);
};

} // namespace kite
