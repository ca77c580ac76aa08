/*
 * Declares the translator that fills a velocity-matching affector from its script section, one
 * child node per call.
 */
#pragma once
// Reads the properties of "VelocityMatching" affectors.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxVelocityMatchingAffectorTranslator : public FxScriptTranslator
{
public:
    FxVelocityMatchingAffectorTranslator();
    ~FxVelocityMatchingAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    // Returns false for any node, as the radius is a plain property.
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
