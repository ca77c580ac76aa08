/*
 * Declares the translator for the child properties and objects of a "DoPlacementParticle" section;
 * FxEventHandlerManager::getTranslator keeps one static instance and returns it for that type
 * name.
 */
#pragma once
// Reads the properties of "DoPlacementParticle" handlers.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxDoPlacementParticleEventHandlerTranslator : public FxScriptTranslator
{
public:
    FxDoPlacementParticleEventHandlerTranslator();
    ~FxDoPlacementParticleEventHandlerTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
