/*
 * Declares a translator that adds no fields: the handler to fill is found from each property node,
 * so nothing carries over between calls.
 */
#pragma once
// Reads the properties of "DoAffector" handlers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxDoAffectorEventHandlerTranslator : public FxScriptTranslator
{
public:
    FxDoAffectorEventHandlerTranslator();
    ~FxDoAffectorEventHandlerTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
