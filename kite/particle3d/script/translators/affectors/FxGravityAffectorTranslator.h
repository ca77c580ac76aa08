/*
 * Declares the translator for a section whose settings are plain properties; the nested-object
 * override is there to refuse sections.
 */
#pragma once
// Reads the properties of "Gravity" affectors.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxGravityAffectorTranslator : public FxScriptTranslator
{
public:
    FxGravityAffectorTranslator();
    ~FxGravityAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
