#pragma once
// Reads the path points of "PathFollower" affectors, in script order.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxPathFollowerTranslator : public FxScriptTranslator
{
public:
    FxPathFollowerTranslator();
    ~FxPathFollowerTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
