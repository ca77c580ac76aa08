#pragma once
// Reads the properties of "Slave" emitters: the technique and emitter whose
// particles they follow.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxSlaveEmitterTranslator : public FxScriptTranslator
{
public:
    FxSlaveEmitterTranslator();
    ~FxSlaveEmitterTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
