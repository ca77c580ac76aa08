#pragma once
// Reads the properties of "Scale" affectors: the growth rates, as numbers
// or nested dynamic-attribute sections, and the clock they follow.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxScaleAffectorTranslator : public FxScriptTranslator
{
public:
    FxScaleAffectorTranslator();
    ~FxScaleAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
