#pragma once
// A "technique" section of a material: its "pass" sections write into the
// material of the enclosing object.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxMaterialTechniqueTranslator : public FxScriptTranslator
{
public:
    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
