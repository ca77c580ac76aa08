#pragma once
// The translator of "DoFreeze" handlers, which have no properties of their own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxDoFreezeEventHandlerTranslator : public FxScriptTranslator
{
public:
    FxDoFreezeEventHandlerTranslator();
    ~FxDoFreezeEventHandlerTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
