#pragma once
// One triangle of a mesh surface: corners, face normal, the normals at the
// corners and of the edges, and random points on it.

#include "kite/math/Vec3.h"

namespace kite {

class FxTriangle
{
public:
    struct PositionAndNormal
    {
        Vec3 position;
        Vec3 normal;
    };

    FxTriangle();

    // A uniform point inside the triangle.
    Vec3 getRandomTrianglePosition() const;
    // A random point on a random edge, with that edge's normal.
    PositionAndNormal getRandomEdgePositionAndNormal() const;
    // A random corner with its normal.
    PositionAndNormal getRandomVertexAndNormal() const;

    // Carried with the record; nothing reads it.
    float squareSurface;
    Vec3 surfaceNormal;
    Vec3 v1;
    Vec3 v2;
    Vec3 v3;
    Vec3 vn1;
    Vec3 vn2;
    Vec3 vn3;
    Vec3 en1;
    Vec3 en2;
    Vec3 en3;
};

} // namespace kite
