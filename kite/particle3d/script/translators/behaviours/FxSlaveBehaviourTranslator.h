#pragma once
// The translator of "Slave" behaviours, which have no properties of their
// own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxSlaveBehaviourTranslator : public FxScriptTranslator
{
public:
    FxSlaveBehaviourTranslator();
    ~FxSlaveBehaviourTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
