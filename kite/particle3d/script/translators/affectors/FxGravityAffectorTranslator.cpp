/*
 * Reads the gravity value into the affector found through the node's parent context, using a table
 * with a single row.
 */
#include "kite/particle3d/script/translators/affectors/FxGravityAffectorTranslator.h"

#include "kite/particle3d/affectors/FxGravityAffector.h"

namespace kite {

FxGravityAffectorTranslator::FxGravityAffectorTranslator() {}

FxGravityAffectorTranslator::~FxGravityAffectorTranslator() {}

bool FxGravityAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* gravity = parentContext<FxGravityAffector>(node);
    // Either pointer is null when the node is of the wrong kind or sits under another affector
    // type; the table needs both.
    if (!property || !gravity)
        return false;
    static const PropertyRow<FxGravityAffector> rows[] = {
        {279, &readPropertyReal, &FxGravityAffector::setGravity}, // gravity
    };
    return setFromPropertyTable(rows, compiler, property, gravity);
}

bool FxGravityAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
