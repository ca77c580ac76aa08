/*
 * Reads the avoidance radius into the affector found through the node's parent context. Without a
 * property node or a matching affector it returns false and changes nothing.
 */
#include "kite/particle3d/script/translators/affectors/FxCollisionAvoidanceAffectorTranslator.h"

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
    // Static, so the table is built on the first call that passes the guard; the affector is
    // passed separately on each call.
    static const PropertyRow<FxCollisionAvoidanceAffector> rows[] = {
        {248, &readPropertyReal, &FxCollisionAvoidanceAffector::setRadius}, // avoidance_radius
    };
    return setFromPropertyTable(rows, compiler, property, avoidance);
}

bool FxCollisionAvoidanceAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
