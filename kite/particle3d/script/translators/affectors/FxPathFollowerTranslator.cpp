/*
 * Feeds a path follower its points: each accepted property is read as one vector and handed to the
 * follower found through the node's parent section.
 */
#include "kite/particle3d/script/translators/affectors/FxPathFollowerTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/affectors/FxPathFollower.h"

namespace kite {

FxPathFollowerTranslator::FxPathFollowerTranslator() {}

FxPathFollowerTranslator::~FxPathFollowerTranslator() {}

bool FxPathFollowerTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* path = parentContext<FxPathFollower>(node);
    if (!property || !path)
        return false;
    // The setter adds a point instead of replacing a value, so a script repeats this property once
    // for each point of the path.
    static const PropertyRow<FxPathFollower> rows[] = {
        {297, &readPropertyVector3, &FxPathFollower::addPoint}, // path_follower_point
    };
    return setFromPropertyTable(rows, compiler, property, path);
}

bool FxPathFollowerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
