#pragma once
// Applies the top-level object of a particle script to the system being
// loaded: its name, scale, velocity scale and locality, and hands each
// "technique" on to the technique translator.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxSystemBuilder;

class FxParticleSystem3DTranslator : public FxScriptTranslator
{
public:
    // The system the next top-level objects are applied to (not owned).
    void setParticleSystem(FxSystemBuilder* system) { _system = system; }

    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool isParticleSystemTranslator() const override { return true; }

private:
    void translateProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property);

    FxSystemBuilder* _system = nullptr;
};

} // namespace kite
