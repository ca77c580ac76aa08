#pragma once
// Reads the properties of "MeshSurface" emitters: the mesh name (looked up
// through the search paths only), the distribution over the surface and the
// scale.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxMeshSurfaceEmitterTranslator : public FxScriptTranslator
{
public:
    FxMeshSurfaceEmitterTranslator();
    ~FxMeshSurfaceEmitterTranslator() override;

    // True when the property was recognised and its value set on the
    // emitter translated into the property's parent object.
    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
