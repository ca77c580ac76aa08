#pragma once
// The triangles of a mesh surface and how particles pick one: biased
// towards the start of the list, or uniformly.

#include "kite/particle3d/emitters/FxTriangle.h"

#include <string>
#include <vector>

namespace kite {

class MeshInfo
{
public:
    enum MeshSurfaceDistribution
    {
        MSD_HOMOGENEOUS = 0,
        MSD_HETEROGENEOUS_1 = 1,
        MSD_HETEROGENEOUS_2 = 2,
        MSD_VERTEX = 3,
        MSD_EDGE = 4,
    };

    // No mesh is read here: the triangle list starts empty.
    MeshInfo(const std::string& meshName, MeshSurfaceDistribution distribution);

    // Index of a triangle; 0 for an empty list.
    unsigned long getRandomTriangleIndex() const;
    // A point on the triangle at the index with its normal, by the
    // distribution; zero for an index past the list.
    FxTriangle::PositionAndNormal getRandomPositionAndNormal(unsigned long triangleIndex) const;

    MeshSurfaceDistribution getDistribution() const { return _distribution; }
    const std::string& getMeshName() const { return _meshName; }
    std::vector<FxTriangle>& getTriangles() { return _triangles; }
    const std::vector<FxTriangle>& getTriangles() const { return _triangles; }

private:
    std::string _meshName;
    MeshSurfaceDistribution _distribution;
    std::vector<FxTriangle> _triangles;
};

} // namespace kite
