#pragma once
// The translator of "OnEmission" observers, which have no properties of their
// own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnEmissionObserverTranslator : public FxScriptTranslator
{
public:
    FxOnEmissionObserverTranslator();
    ~FxOnEmissionObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
