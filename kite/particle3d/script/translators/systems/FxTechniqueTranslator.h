#pragma once
// Turns a "technique" object into a particle system of its own, a child
// node of the loading system named after the technique, and hands its
// renderer, emitters, affectors, observers and behaviours on.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxSystemBuilder;

class FxTechniqueTranslator : public FxScriptTranslator
{
public:
    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

private:
    void translateProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property);

    // The technique being translated (not owned: its parent node holds it).
    FxSystemBuilder* _system = nullptr;
};

} // namespace kite
