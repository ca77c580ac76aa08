/*
 * Picks random points on one triangle: inside it, along an edge or at a corner. Edge and corner
 * picks bring their own normal, while for an inside point the caller supplies one.
 */
#include "kite/particle3d/emitters/FxTriangle.h"

#include "kite/particle3d/core/FxUtil.h"

namespace kite {

FxTriangle::FxTriangle()
    : squareSurface(0.f)
    , surfaceNormal(0.f, 0.f, 0.f)
    , v1(0.f, 0.f, 0.f)
    , v2(0.f, 0.f, 0.f)
    , v3(0.f, 0.f, 0.f)
    , vn1(0.f, 0.f, 0.f)
    , vn2(0.f, 0.f, 0.f)
    , vn3(0.f, 0.f, 0.f)
    , en1(0.f, 0.f, 0.f)
    , en2(0.f, 0.f, 0.f)
    , en3(0.f, 0.f, 0.f)
{
}

Vec3 FxTriangle::getRandomTrianglePosition() const
{
    float a = FxUtil::randomUnit();
    float b = FxUtil::randomUnit();
    // Folds the half of the unit square beyond the diagonal back, keeping all three weights
    // non-negative: 0.8 and 0.6 become 0.2 and 0.4, leaving c at 0.4.
    if (a + b > 1.f) {
        a = 1.f - a;
        b = 1.f - b;
    }
    const float c = 1.f - a - b;
    return v1 * a + v2 * b + v3 * c;
}

FxTriangle::PositionAndNormal FxTriangle::getRandomEdgePositionAndNormal() const
{
    const float u = FxUtil::randomUnit();
    // The whole part of r chooses the edge, each equally likely whatever its length.
    const float r = FxUtil::randomUnit() * 3.f;
    if (r < 1.f)
        return {v2 + (v1 - v2) * u, en1};
    if (r < 2.f)
        return {v3 + (v2 - v3) * u, en2};
    return {v1 + (v3 - v1) * u, en3};
}

FxTriangle::PositionAndNormal FxTriangle::getRandomVertexAndNormal() const
{
    const float r = FxUtil::randomUnit() * 3.f;
    if (r < 1.f)
        return {v1, vn1};
    if (r < 2.f)
        return {v2, vn2};
    return {v3, vn3};
}

} // namespace kite
