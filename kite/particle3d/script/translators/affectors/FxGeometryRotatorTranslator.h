#pragma once
// Reads the properties of "GeometryRotator" affectors: the rotation axis,
// the rotation speed as a number or a nested dynamic-attribute section, and
// whether each particle keeps its own speed.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxGeometryRotatorTranslator : public FxScriptTranslator
{
public:
    FxGeometryRotatorTranslator();
    ~FxGeometryRotatorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
