/*
 * Declares the translator that fills a randomiser from its script section, one child node per
 * call.
 */
#pragma once
// Reads the properties of "Randomiser" affectors.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxRandomiserTranslator : public FxScriptTranslator
{
public:
    FxRandomiserTranslator();
    ~FxRandomiserTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    // Returns false for any node; a randomiser is described by plain properties alone.
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
