#pragma once
// Reads the properties of "Box" emitters: the width, height and depth of the box.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class KTFxBoxEmitterTranslator : public FxScriptTranslator
{
public:
    KTFxBoxEmitterTranslator();
    ~KTFxBoxEmitterTranslator() override;

    // True when the property was recognised and its value set on the
    // emitter translated into the property's parent object.
    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
