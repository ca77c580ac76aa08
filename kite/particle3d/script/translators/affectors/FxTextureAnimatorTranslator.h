#pragma once
// Reads the properties of "TextureAnimator" affectors: the cell range, the
// kind of animation, its time step and the random start.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxTextureAnimatorTranslator : public FxScriptTranslator
{
public:
    FxTextureAnimatorTranslator();
    ~FxTextureAnimatorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
