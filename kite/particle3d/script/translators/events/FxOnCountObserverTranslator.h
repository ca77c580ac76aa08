/*
 * Declares the translator that FxObserverManager::getTranslator returns for "OnCount"; it has no
 * fields and takes the observer from the node passed in.
 */
#pragma once
// Reads the properties of "OnCount" observers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnCountObserverTranslator : public FxScriptTranslator
{
public:
    FxOnCountObserverTranslator();
    ~FxOnCountObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
