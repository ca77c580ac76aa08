#pragma once
// Builds a dynamic attribute from a script section such as
// "velocity_scale dyn_random { min 1 max 2 }": the section's name picks the
// kind, its properties fill it. The attribute is left in the node's context
// for the caller, which hands it to a setter that takes ownership.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxDynamicAttribute;

class FxDynamicAttributeTranslator : public FxScriptTranslator
{
public:
    FxDynamicAttributeTranslator();
    ~FxDynamicAttributeTranslator() override;

    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

    // The attribute of the last translate; not owned.
    FxDynamicAttribute* dynamicAttribute = nullptr;
};

} // namespace kite
