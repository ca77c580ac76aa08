#pragma once
// A "pass" section of a material: lighting colours, the scene blend and the
// depth flags, and its "texture_unit" sections. A later property overwrites
// an earlier one, across passes and techniques too.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxMaterial;

class FxMaterialPassTranslator : public FxScriptTranslator
{
public:
    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

private:
    void translateProperty(FxScriptCompiler* compiler,
                           FxPropertyAbstractNode* property,
                           FxMaterial* material);
};

} // namespace kite
