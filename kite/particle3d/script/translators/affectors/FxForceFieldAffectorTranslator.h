#pragma once
// Reads the properties of "ForceField" affectors. During translation the
// values go into the affector only; its field takes them when the affector
// is prepared.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxForceFieldAffectorTranslator : public FxScriptTranslator
{
public:
    FxForceFieldAffectorTranslator();
    ~FxForceFieldAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
