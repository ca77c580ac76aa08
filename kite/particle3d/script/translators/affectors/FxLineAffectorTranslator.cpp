/*
 * Copies line settings from script properties into the affector found through the node's parent
 * context. Each setting has a plain and a "line_aff_" name.
 */
#include "kite/particle3d/script/translators/affectors/FxLineAffectorTranslator.h"

#include "kite/math/Vec3.h"

#include "kite/particle3d/affectors/FxLineAffector.h"

namespace kite {

FxLineAffectorTranslator::FxLineAffectorTranslator() {}

FxLineAffectorTranslator::~FxLineAffectorTranslator() {}

bool FxLineAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* line = parentContext<FxLineAffector>(node);
    if (!property || !line)
        return false;
    // Paired rows need the same reader and setter, or the two names would behave differently:
    // slots 287 and 291 both read a vector for setEnd, while the other settings read a single
    // real.
    static const PropertyRow<FxLineAffector> rows[] = {
        {10, &readPropertyReal, &FxLineAffector::setMaxDeviation}, // max_deviation
        {289, &readPropertyReal, &FxLineAffector::setMaxDeviation}, // line_aff_max_deviation
        {11, &readPropertyReal, &FxLineAffector::setTimeStep}, // time_step
        {290, &readPropertyReal, &FxLineAffector::setTimeStep}, // line_aff_time_step
        {287, &readPropertyVector3, &FxLineAffector::setEnd}, // end
        {291, &readPropertyVector3, &FxLineAffector::setEnd}, // line_aff_end
        {288, &readPropertyReal, &FxLineAffector::setDrift}, // drift
        {292, &readPropertyReal, &FxLineAffector::setDrift}, // line_aff_drift
    };
    return setFromPropertyTable(rows, compiler, property, line);
}

bool FxLineAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    // No setting here has a nested form, so sections are refused.
    return false;
}

} // namespace kite
