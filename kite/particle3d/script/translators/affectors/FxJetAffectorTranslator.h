#pragma once
// Reads the acceleration of "Jet" affectors, as a number or a nested
// dynamic-attribute section.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxJetAffectorTranslator : public FxScriptTranslator
{
public:
    FxJetAffectorTranslator();
    ~FxJetAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
