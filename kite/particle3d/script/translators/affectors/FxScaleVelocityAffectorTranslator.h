#pragma once
// Reads the properties of "ScaleVelocity" affectors, and a nested
// "velocity_scale" section as their dynamic scale.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxScaleVelocityAffectorTranslator : public FxScriptTranslator
{
public:
    FxScaleVelocityAffectorTranslator();
    ~FxScaleVelocityAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
