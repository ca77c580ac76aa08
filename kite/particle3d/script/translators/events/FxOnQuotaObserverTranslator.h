#pragma once
// The translator of "OnQuota" observers, which have no properties of their own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnQuotaObserverTranslator : public FxScriptTranslator
{
public:
    FxOnQuotaObserverTranslator();
    ~FxOnQuotaObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
