/*
 * Builds the path of the enclosing FxPathFollower one point at a time. Each path_follower_point
 * property holds one vector and hands it to addPoint, so a script repeats the property to give
 * several points. A failed read adds nothing.
 */
#include "kite/particle3d/script/FxPathFollowerTranslator.h"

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
    if (property->name == "path_follower_point") {
        Vec3 point;
        if (!readPropertyVector3(compiler, property, &point))
            return false;
        path->addPoint(point);
        return true;
    }
    return false;
}

bool FxPathFollowerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
