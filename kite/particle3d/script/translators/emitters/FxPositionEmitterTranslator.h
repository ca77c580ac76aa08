#pragma once
// Reads the properties of "Position" emitters: positions in script order and
// whether they are picked at random.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxPositionEmitterTranslator : public FxScriptTranslator
{
public:
    FxPositionEmitterTranslator();
    ~FxPositionEmitterTranslator() override;

    // True when the property was recognised and its value set on the
    // emitter translated into the property's parent object.
    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
