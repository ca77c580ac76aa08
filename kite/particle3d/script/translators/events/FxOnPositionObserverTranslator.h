/*
 * Declares the translator that FxObserverManager::getTranslator returns for "OnPosition"; it keeps
 * no state, so one instance can serve many observers in turn.
 */
#pragma once
// Reads the properties of "OnPosition" observers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnPositionObserverTranslator : public FxScriptTranslator
{
public:
    FxOnPositionObserverTranslator();
    ~FxOnPositionObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
