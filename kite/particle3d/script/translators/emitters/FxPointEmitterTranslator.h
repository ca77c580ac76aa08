#pragma once
// Reads the properties of "Point" emitters, which have none of their own.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxPointEmitterTranslator : public FxScriptTranslator
{
public:
    FxPointEmitterTranslator();
    ~FxPointEmitterTranslator() override;

    // True when the property was recognised and its value set on the
    // emitter translated into the property's parent object.
    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
