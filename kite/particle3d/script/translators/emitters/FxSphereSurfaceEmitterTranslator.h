#pragma once
// Reads the properties of "SphereSurface" emitters: the radius.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxSphereSurfaceEmitterTranslator : public FxScriptTranslator
{
public:
    FxSphereSurfaceEmitterTranslator();
    ~FxSphereSurfaceEmitterTranslator() override;

    // True when the property was recognised and its value set on the
    // emitter translated into the property's parent object.
    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
