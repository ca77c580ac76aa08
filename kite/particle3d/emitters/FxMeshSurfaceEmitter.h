#pragma once
// Emits from the surface of a named mesh: a random triangle, corner or edge,
// with the surface normal as the automatic direction. No mesh source is
// read here, so the triangle list stays empty and particles keep the
// position they already hold; with a mesh name set the emitter still emits
// at its rate.

#include "kite/math/Quaternion.h"
#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/emitters/MeshInfo.h"

#include <string>

namespace kite {

// What a script sets on a mesh surface emitter, copied whole to its copies;
// the copy builds its own mesh information.
struct FxMeshSurfaceEmitterAttributes
{
    std::string _meshName;
    Quaternion _orientation {Quaternion::identity()};
    Vec3 _scale;
    MeshInfo::MeshSurfaceDistribution _distribution = MeshInfo::MSD_HOMOGENEOUS;
};

class FxMeshSurfaceEmitter : public FxEmitter, protected FxMeshSurfaceEmitterAttributes
{
public:
    static const Vec3 DEFAULT_SCALE;

    static FxMeshSurfaceEmitter* create();

    // With doBuild the mesh information is made at once.
    void setMeshName(const std::string& meshName, bool doBuild = true);
    const std::string& getMeshName() const { return _meshName; }
    // Reaches the mesh information at the next build.
    void setDistribution(MeshInfo::MeshSurfaceDistribution distribution) { _distribution = distribution; }
    MeshInfo::MeshSurfaceDistribution getDistribution() const { return _distribution; }
    void setScale(const Vec3& scale) { _scale = scale; }
    const Vec3& getScale() const { return _scale; }
    void setOrientation(const Quaternion& orientation) { _orientation = orientation; }
    const Quaternion& getOrientation() const { return _orientation; }
    // Replaces the mesh information with an empty one of this distribution.
    void build();
    MeshInfo* getMeshInfo() const { return _meshInfo; }

    void prepare() override;
    void unPrepare() override;
    // 0 until there is mesh information.
    unsigned short calculateRequestedParticles(float timeElapsed) override;
    FxEmitter* clone() override;
    void copyAttributesTo(FxEmitter* emitter) override;
    void initParticlePosition(FxParticle3D* particle) override;
    void initParticleDirection(FxParticle3D* particle) override;

protected:
    FxMeshSurfaceEmitter();
    ~FxMeshSurfaceEmitter() override;

    MeshInfo* _meshInfo;
    unsigned long _triangleIndex;
    bool _directionSet;
};

} // namespace kite
