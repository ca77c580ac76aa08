/*
 * Declares the script translator for the children of an observer node; property nodes and object
 * nodes arrive through separate overrides, and each answers with a bool.
 */
#pragma once
// Reads the properties of "OnTime" observers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnTimeObserverTranslator : public FxScriptTranslator
{
public:
    FxOnTimeObserverTranslator();
    ~FxOnTimeObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
