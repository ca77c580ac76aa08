#pragma once
// Reads the properties of "TextureRotator" affectors: the rotation and its
// speed, as numbers or nested dynamic-attribute sections, and whether each
// particle keeps its own speed.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxTextureRotatorTranslator : public FxScriptTranslator
{
public:
    FxTextureRotatorTranslator();
    ~FxTextureRotatorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
