/*
 * Declares a translator without state of its own; it accepts plain properties and answers false to
 * nested objects.
 */
#pragma once
// Reads the properties of "InterParticleCollider" affectors.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxInterParticleColliderTranslator : public FxScriptTranslator
{
public:
    FxInterParticleColliderTranslator();
    ~FxInterParticleColliderTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
