/*
 * Declares the translator for a velocity observer's child nodes; it adds no state of its own, so
 * the observer must be reachable from the node.
 */
#pragma once
// Reads the properties of "OnVelocity" observers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnVelocityObserverTranslator : public FxScriptTranslator
{
public:
    FxOnVelocityObserverTranslator();
    ~FxOnVelocityObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
