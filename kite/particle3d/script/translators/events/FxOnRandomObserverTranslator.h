/*
 * Declares the translator returned by FxObserverManager::getTranslator for "OnRandom"; the
 * observer is looked up afresh on each call, not kept in a field.
 */
#pragma once
// Reads the properties of "OnRandom" observers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnRandomObserverTranslator : public FxScriptTranslator
{
public:
    FxOnRandomObserverTranslator();
    ~FxOnRandomObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
