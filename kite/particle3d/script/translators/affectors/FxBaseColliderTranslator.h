#pragma once
// Reads the properties every collider shares: friction, bouncyness,
// intersection and collision type.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxBaseColliderTranslator : public FxScriptTranslator
{
public:
    FxBaseColliderTranslator();
    ~FxBaseColliderTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
