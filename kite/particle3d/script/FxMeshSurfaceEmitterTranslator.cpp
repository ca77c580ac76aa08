#include "kite/particle3d/script/FxMeshSurfaceEmitterTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/emitters/FxMeshSurfaceEmitter.h"
#include "kite/particle3d/core/FxResourceNames.h"

namespace kite {

FxMeshSurfaceEmitterTranslator::FxMeshSurfaceEmitterTranslator() {}

FxMeshSurfaceEmitterTranslator::~FxMeshSurfaceEmitterTranslator() {}

bool FxMeshSurfaceEmitterTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* emitter = parentContext<FxMeshSurfaceEmitter>(node);
    if (!property || !emitter)
        return false;
    const std::string& name = property->name;
    if (name == "mesh_name" || name == "mesh_surface_mesh_name") {
        std::string mesh;
        if (!readPropertyString(compiler, property, &mesh) || !fxResourceNameAllowed(mesh, "mesh"))
            return false;
        emitter->setMeshName(mesh, true);
        return true;
    }
    if (name == "mesh_surface_distribution") {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        // The vertex distribution has no script word.
        if (word == "edge")
            emitter->setDistribution(MeshInfo::MSD_EDGE);
        else if (word == "heterogeneous_1")
            emitter->setDistribution(MeshInfo::MSD_HETEROGENEOUS_1);
        else if (word == "heterogeneous_2")
            emitter->setDistribution(MeshInfo::MSD_HETEROGENEOUS_2);
        else if (word == "homogeneous")
            emitter->setDistribution(MeshInfo::MSD_HOMOGENEOUS);
        else
            return false;
        return true;
    }
    if (name == "mesh_surface_scale") {
        Vec3 scale;
        if (!readPropertyVector3(compiler, property, &scale))
            return false;
        emitter->setScale(scale);
        return true;
    }
    return false;
}

bool FxMeshSurfaceEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
