#pragma once
// "FlockCentering" affectors have no properties of their own: this
// translator handles nothing.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxFlockCenteringAffectorTranslator : public FxScriptTranslator
{
public:
    FxFlockCenteringAffectorTranslator();
    ~FxFlockCenteringAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
