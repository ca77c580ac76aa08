#pragma once
// Reads the properties of "Circle" emitters: radius, step, start angle, random or
// stepped placement and the normal of the circle.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxCircleEmitterTranslator : public FxScriptTranslator
{
public:
    FxCircleEmitterTranslator();
    ~FxCircleEmitterTranslator() override;

    // True when the property was recognised and its value set on the
    // emitter translated into the property's parent object.
    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
