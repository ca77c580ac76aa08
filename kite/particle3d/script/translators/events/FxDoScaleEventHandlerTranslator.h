/*
 * Declares the translator that FxEventHandlerManager::getTranslator returns for "DoScale"; the
 * single instance is shared, so the target handler is looked up from the node on each call.
 */
#pragma once
// Reads the properties of "DoScale" handlers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxDoScaleEventHandlerTranslator : public FxScriptTranslator
{
public:
    FxDoScaleEventHandlerTranslator();
    ~FxDoScaleEventHandlerTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
