/*
 * Reads the radius of a velocity-matching affector, the one setting this translator knows. The
 * affector is found through the property's parent section.
 */
#include "kite/particle3d/script/translators/affectors/FxVelocityMatchingAffectorTranslator.h"

#include "kite/particle3d/affectors/FxVelocityMatchingAffector.h"

namespace kite {

FxVelocityMatchingAffectorTranslator::FxVelocityMatchingAffectorTranslator() {}

FxVelocityMatchingAffectorTranslator::~FxVelocityMatchingAffectorTranslator() {}

bool FxVelocityMatchingAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* matching = parentContext<FxVelocityMatchingAffector>(node);
    // Without a property node or an affector to fill, the call ends before the table is used.
    if (!property || !matching)
        return false;
    // Both names of the radius, 28 and 332, use the same reader and setter, so they are
    // interchangeable in a script.
    static const PropertyRow<FxVelocityMatchingAffector> rows[] = {
        {28, &readPropertyReal, &FxVelocityMatchingAffector::setRadius}, // radius
        {332, &readPropertyReal, &FxVelocityMatchingAffector::setRadius}, // velocity_matching_radius
    };
    return setFromPropertyTable(rows, compiler, property, matching);
}

bool FxVelocityMatchingAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
