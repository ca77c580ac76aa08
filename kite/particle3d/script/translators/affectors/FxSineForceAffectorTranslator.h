#pragma once
// Reads the properties of "SineForce" affectors: the frequency bounds, and
// the force vector and application of every force affector.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxSineForceAffectorTranslator : public FxScriptTranslator
{
public:
    FxSineForceAffectorTranslator();
    ~FxSineForceAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
