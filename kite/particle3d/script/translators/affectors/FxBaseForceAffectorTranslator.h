#pragma once
// Reads the properties every force affector shares: the force vector and
// how the force is applied.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxBaseForceAffectorTranslator : public FxScriptTranslator
{
public:
    FxBaseForceAffectorTranslator();
    ~FxBaseForceAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
