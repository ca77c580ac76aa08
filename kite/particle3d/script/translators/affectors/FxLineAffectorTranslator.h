/*
 * Declares the translator for line affectors, which takes the plain properties and the nested
 * objects of a section through two separate overrides, each answering with a bool.
 */
#pragma once
// Reads the properties of "Line" affectors.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxLineAffectorTranslator : public FxScriptTranslator
{
public:
    FxLineAffectorTranslator();
    ~FxLineAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
