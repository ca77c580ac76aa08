#pragma once
// Reads the properties of "LinearForce" affectors: those of every force
// affector.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxLinearForceAffectorTranslator : public FxScriptTranslator
{
public:
    FxLinearForceAffectorTranslator();
    ~FxLinearForceAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
