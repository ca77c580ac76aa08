/*
 * Declares a translator that receives a section's children one at a time, with properties and
 * nested objects arriving through separate methods that return false when nothing was handled.
 */
#pragma once
// Reads the properties of "Align" affectors.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxAlignAffectorTranslator : public FxScriptTranslator
{
public:
    FxAlignAffectorTranslator();
    ~FxAlignAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
