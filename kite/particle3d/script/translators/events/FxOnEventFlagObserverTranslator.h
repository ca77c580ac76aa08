/*
 * Declares the translator shared by all "OnEventFlag" sections; FxObserverManager::getTranslator
 * owns the one static instance, and no observer is remembered between calls.
 */
#pragma once
// Reads the properties of "OnEventFlag" observers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnEventFlagObserverTranslator : public FxScriptTranslator
{
public:
    FxOnEventFlagObserverTranslator();
    ~FxOnEventFlagObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
