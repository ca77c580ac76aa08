#pragma once
// The translator of "DoExpire" handlers, which have no properties of their
// own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxDoExpireEventHandlerTranslator : public FxScriptTranslator
{
public:
    FxDoExpireEventHandlerTranslator();
    ~FxDoExpireEventHandlerTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
