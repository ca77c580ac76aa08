#pragma once
// Reads the properties of "Vortex" affectors: the rotation axis, and the
// rotation speed as a number or a nested dynamic-attribute section.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxVortexAffectorTranslator : public FxScriptTranslator
{
public:
    FxVortexAffectorTranslator();
    ~FxVortexAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
