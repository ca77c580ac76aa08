#pragma once
// Reads the properties of "SphereCollider" affectors; the shared collider
// properties go through the base collider translator.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxSphereColliderTranslator : public FxScriptTranslator
{
public:
    FxSphereColliderTranslator();
    ~FxSphereColliderTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
