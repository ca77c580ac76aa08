/*
 * Reads the avoidance radius, the single property handled here, and stores it in the collision
 * avoidance affector found through the node's parent.
 */
#include "kite/particle3d/script/FxCollisionAvoidanceAffectorTranslator.h"

#include "kite/particle3d/affectors/FxCollisionAvoidanceAffector.h"

namespace kite {

FxCollisionAvoidanceAffectorTranslator::FxCollisionAvoidanceAffectorTranslator() {}

FxCollisionAvoidanceAffectorTranslator::~FxCollisionAvoidanceAffectorTranslator() {}

bool FxCollisionAvoidanceAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* avoidance = parentContext<FxCollisionAvoidanceAffector>(node);
    if (!property || !avoidance)
        return false;
    if (property->name == "avoidance_radius") {
        float radius = 0.f;
        // False covers an unreadable number as well as an unknown keyword; in both cases the
        // affector keeps the radius it had.
        if (!readPropertyReal(compiler, property, &radius))
            return false;
        avoidance->setRadius(radius);
        return true;
    }
    return false;
}

bool FxCollisionAvoidanceAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
