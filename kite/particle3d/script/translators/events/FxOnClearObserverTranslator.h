#pragma once
// The translator of "OnClear" observers, which have no properties of their own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnClearObserverTranslator : public FxScriptTranslator
{
public:
    FxOnClearObserverTranslator();
    ~FxOnClearObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
