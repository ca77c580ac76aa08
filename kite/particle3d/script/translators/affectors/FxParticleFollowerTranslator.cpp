/*
 * Reads the distance limits of a particle follower from script properties. The follower to fill
 * comes from the property's parent section, and a table ties each property id to a value reader
 * and a setter.
 */
#include "kite/particle3d/script/translators/affectors/FxParticleFollowerTranslator.h"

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
    // Each limit has a short and a prefixed name that share a setter: ids 296 and 294 both call
    // setMinDistance. The table is static and serves every call, so it must hold nothing that
    // belongs to one node.
    static const PropertyRow<FxParticleFollower> rows[] = {
        {296, &readPropertyReal, &FxParticleFollower::setMinDistance}, // min_distance
        {294, &readPropertyReal, &FxParticleFollower::setMinDistance}, // follower_min_distance
        {295, &readPropertyReal, &FxParticleFollower::setMaxDistance}, // max_distance
        {293, &readPropertyReal, &FxParticleFollower::setMaxDistance}, // follower_max_distance
    };
    return setFromPropertyTable(rows, compiler, property, follower);
}

bool FxParticleFollowerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
