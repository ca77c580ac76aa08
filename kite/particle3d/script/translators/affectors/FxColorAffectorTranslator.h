#pragma once
// Reads the properties of "Colour" affectors: the colour table over a
// particle's life and how its colours are applied.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxColorAffectorTranslator : public FxScriptTranslator
{
public:
    FxColorAffectorTranslator();
    ~FxColorAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
