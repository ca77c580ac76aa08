/*
 * Declares the translator that fills a particle follower from its script section, one child node
 * per call.
 */
#pragma once
// Reads the properties of "ParticleFollower" affectors.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxParticleFollowerTranslator : public FxScriptTranslator
{
public:
    FxParticleFollowerTranslator();
    ~FxParticleFollowerTranslator() override;

    bool translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node) override;
    // Returns false for any node, since a follower takes no nested sections.
    bool translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node) override;
};

} // namespace kite
