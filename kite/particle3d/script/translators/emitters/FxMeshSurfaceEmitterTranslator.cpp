/*
 * Applies mesh surface properties to the emitter held by the property's parent object, using a
 * table of keywords. The mesh name has its own reader because it must pass a name check as well as
 * parse.
 */
#include "kite/particle3d/script/translators/emitters/FxMeshSurfaceEmitterTranslator.h"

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
    using Emitter = FxMeshSurfaceEmitter;
    // Captures nothing and works only on its parameters, because the static table below is built
    // once and then serves every emitter.
    static const auto meshName = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Emitter* emitter) {
        std::string mesh;
        // The name is checked before the setter runs, so a refused name leaves the emitter's mesh
        // as it was and counts as not set.
        if (!readPropertyString(compiler, property, &mesh) || !fxResourceNameAllowed(mesh, "mesh"))
            return false;
        emitter->setMeshName(mesh, true);
        return true;
    };
    // The vertex distribution has no script word.
    static const PropertyRow<Emitter> rows[] = {
        {27, meshName}, // mesh_name
        {214, meshName}, // mesh_surface_mesh_name
        wordRow<Emitter>(215, {{217, MeshInfo::MSD_EDGE}, {218, MeshInfo::MSD_HETEROGENEOUS_1}, {219, MeshInfo::MSD_HETEROGENEOUS_2}, {220, MeshInfo::MSD_HOMOGENEOUS}}, &Emitter::setDistribution), // mesh_surface_distribution
        {216, &readPropertyVector3, &Emitter::setScale}, // mesh_surface_scale
    };
    return setFromPropertyTable(rows, compiler, property, emitter);
}

bool FxMeshSurfaceEmitterTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
