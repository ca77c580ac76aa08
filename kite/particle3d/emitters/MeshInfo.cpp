/*
 * Chooses a triangle from a list and then a point with its normal on it. The distribution steers
 * both steps: it decides whether the index leans towards the list's start, and whether the point
 * lies inside the triangle, on an edge or at a corner.
 */
#include "kite/particle3d/emitters/MeshInfo.h"

#include "kite/particle3d/core/FxUtil.h"

#include <cmath>

namespace kite {

MeshInfo::MeshInfo(const std::string& meshName, MeshSurfaceDistribution distribution)
    : _meshName(meshName)
    , _distribution(distribution)
{
}

unsigned long MeshInfo::getRandomTriangleIndex() const
{
    // Without this the unsigned size() - 1 would wrap round to a huge number.
    if (_triangles.empty())
        return 0;
    const float last = static_cast<float>(_triangles.size() - 1);
    if (_distribution == MSD_HOMOGENEOUS || _distribution == MSD_HETEROGENEOUS_1) {
        // A cut-off Gaussian (polar method), folded onto the list's start.
        float x1 = 0.f;
        float w = 0.f;
        // Draws again until the point lies inside the unit circle and off the origin, as w = 0
        // would break the logarithm and the division below.
        do {
            x1 = FxUtil::randomUnit();
            const float x2 = FxUtil::randomUnit();
            w = x1 * x1 + x2 * x2;
        } while (w >= 1.f || w == 0.f);
        const float root = static_cast<float>(std::sqrt(-2.0 * std::log(static_cast<double>(w)) / w));
        float gauss = std::fabs(x1 * root);
        if (gauss > 4.f)
            gauss = 4.f;
        // The cap of 4 keeps the index within the list: with 101 triangles, gauss 1 gives 25 and
        // gauss 4 gives 100.
        return static_cast<unsigned long>(last * 0.25f * gauss);
    }
    return static_cast<unsigned long>(FxUtil::randomUnit() * last);
}

FxTriangle::PositionAndNormal MeshInfo::getRandomPositionAndNormal(unsigned long triangleIndex) const
{
    // Also catches the index 0 that an empty list yields.
    if (triangleIndex >= _triangles.size())
        return {Vec3(0.f, 0.f, 0.f), Vec3(0.f, 0.f, 0.f)};
    const FxTriangle triangle = _triangles[triangleIndex];
    switch (_distribution) {
    case MSD_HOMOGENEOUS:
    case MSD_HETEROGENEOUS_1:
    case MSD_HETEROGENEOUS_2:
        return {triangle.getRandomTrianglePosition(), triangle.surfaceNormal};
    case MSD_VERTEX:
        return triangle.getRandomVertexAndNormal();
    case MSD_EDGE:
        return triangle.getRandomEdgePositionAndNormal();
    }
    return {Vec3(0.f, 0.f, 0.f), Vec3(0.f, 0.f, 0.f)};
}

} // namespace kite
