#pragma once
// A "texture_unit" section of a material pass: the texture file and its
// wrap mode.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxMaterialTextureUnitTranslator : public FxScriptTranslator
{
public:
    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
