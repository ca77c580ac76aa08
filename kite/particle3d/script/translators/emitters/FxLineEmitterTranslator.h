#pragma once
// Reads the properties of "Line" emitters: the end of the line, the increments
// and the deviation.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxLineEmitterTranslator : public FxScriptTranslator
{
public:
    FxLineEmitterTranslator();
    ~FxLineEmitterTranslator() override;

    // True when the property was recognised and its value set on the
    // emitter translated into the property's parent object.
    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
