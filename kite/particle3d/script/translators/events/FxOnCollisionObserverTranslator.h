#pragma once
// The translator of "OnCollision" observers, which have no properties of their
// own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxOnCollisionObserverTranslator : public FxScriptTranslator
{
public:
    FxOnCollisionObserverTranslator();
    ~FxOnCollisionObserverTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
