/*
 * Declares a translator that adds no fields of its own: the target affector is found from the node
 * passed in, so nothing is carried over here between calls.
 */
#pragma once
// Reads the properties of "CollisionAvoidance" affectors.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxCollisionAvoidanceAffectorTranslator : public FxScriptTranslator
{
public:
    FxCollisionAvoidanceAffectorTranslator();
    ~FxCollisionAvoidanceAffectorTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
