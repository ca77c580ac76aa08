/*
 * Sets the minimum and maximum distance of the enclosing FxParticleFollower, one property per
 * call. Names it does not know and all child objects give false.
 */
#include "kite/particle3d/script/FxParticleFollowerTranslator.h"

#include "kite/particle3d/affectors/FxParticleFollower.h"

namespace kite {

FxParticleFollowerTranslator::FxParticleFollowerTranslator() {}

FxParticleFollowerTranslator::~FxParticleFollowerTranslator() {}

bool FxParticleFollowerTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* follower = parentContext<FxParticleFollower>(node);
    if (!property || !follower)
        return false;
    const std::string& name = property->name;
    float distance = 0.f;
    // The short keyword and its follower_ form have the same effect. Both branches fill the same
    // local, which starts at zero on each call, and the setter runs only after a successful read.
    if (name == "min_distance" || name == "follower_min_distance") {
        if (!readPropertyReal(compiler, property, &distance))
            return false;
        follower->setMinDistance(distance);
        return true;
    }
    if (name == "max_distance" || name == "follower_max_distance") {
        if (!readPropertyReal(compiler, property, &distance))
            return false;
        follower->setMaxDistance(distance);
        return true;
    }
    return false;
}

bool FxParticleFollowerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
