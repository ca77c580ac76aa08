/*
 * Fills a randomiser from its script properties: the largest deviation per axis, the time step and
 * the direction switch. The node's parent section supplies the randomiser, and the table picks the
 * reader and the setter by property id. There is no base translator to fall back on, so the
 * table's answer is final.
 */
#include "kite/particle3d/script/translators/affectors/FxRandomiserTranslator.h"

#include "kite/particle3d/affectors/FxRandomiser.h"

namespace kite {

FxRandomiserTranslator::FxRandomiserTranslator() {}

FxRandomiserTranslator::~FxRandomiserTranslator() {}

bool FxRandomiserTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* randomiser = parentContext<FxRandomiser>(node);
    if (!property || !randomiser)
        return false;
    // Each setting is listed under two ids with the same reader and setter, so 302 and 299 both
    // end in setMaxDeviationX. Keep such pairs alike when changing one. Id 11 is a general one
    // that the texture animator's table lists too, with a setter of its own.
    static const PropertyRow<FxRandomiser> rows[] = {
        {302, &readPropertyReal, &FxRandomiser::setMaxDeviationX}, // max_deviation_x
        {299, &readPropertyReal, &FxRandomiser::setMaxDeviationX}, // rand_aff_max_deviation_x
        {303, &readPropertyReal, &FxRandomiser::setMaxDeviationY}, // max_deviation_y
        {300, &readPropertyReal, &FxRandomiser::setMaxDeviationY}, // rand_aff_max_deviation_y
        {304, &readPropertyReal, &FxRandomiser::setMaxDeviationZ}, // max_deviation_z
        {301, &readPropertyReal, &FxRandomiser::setMaxDeviationZ}, // rand_aff_max_deviation_z
        {11, &readPropertyReal, &FxRandomiser::setTimeStep}, // time_step
        {305, &readPropertyReal, &FxRandomiser::setTimeStep}, // rand_aff_time_step
        {307, &readPropertyBool, &FxRandomiser::setRandomDirection}, // use_direction
        {306, &readPropertyBool, &FxRandomiser::setRandomDirection}, // rand_aff_direction
    };
    return setFromPropertyTable(rows, compiler, property, randomiser);
}

bool FxRandomiserTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
