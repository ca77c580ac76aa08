#pragma once
// The translator of "OnExpire" observers, which have no properties of their own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnExpireObserverTranslator : public FxScriptTranslator
{
public:
    FxOnExpireObserverTranslator();
    ~FxOnExpireObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
