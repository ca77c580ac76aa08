#pragma once
// The translator of "DoStopSystem" handlers, which have no properties of their
// own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxDoStopSystemEventHandlerTranslator : public FxScriptTranslator
{
public:
    FxDoStopSystemEventHandlerTranslator();
    ~FxDoStopSystemEventHandlerTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
