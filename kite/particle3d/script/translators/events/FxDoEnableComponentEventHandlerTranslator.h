/*
 * Declares a translator that adds no fields; the property override reaches its handler through the
 * node it is given, so one object can fill several handlers.
 */
#pragma once
// Reads the properties of "DoEnableComponent" handlers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxDoEnableComponentEventHandlerTranslator : public FxScriptTranslator
{
public:
    FxDoEnableComponentEventHandlerTranslator();
    ~FxDoEnableComponentEventHandlerTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
