/*
 * Reads the frequency bounds of a sine force affector and passes the other properties to the base
 * force translator. The affector comes from the node's parent section and must be found before
 * either step is tried.
 */
#include "kite/particle3d/script/translators/affectors/FxSineForceAffectorTranslator.h"

#include "kite/particle3d/script/translators/affectors/FxBaseForceAffectorTranslator.h"
#include "kite/particle3d/affectors/FxSineForceAffector.h"

namespace kite {

FxSineForceAffectorTranslator::FxSineForceAffectorTranslator() {}

FxSineForceAffectorTranslator::~FxSineForceAffectorTranslator() {}

bool FxSineForceAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* sine = parentContext<FxSineForceAffector>(node);
    if (!property || !sine)
        return false;
    // The bounds are independent rows, so a script may give just one of them, under its short or
    // its prefixed name: 316 and 314 both set the minimum.
    static const PropertyRow<FxSineForceAffector> rows[] = {
        {316, &readPropertyReal, &FxSineForceAffector::setFrequencyMin}, // min_frequency
        {314, &readPropertyReal, &FxSineForceAffector::setFrequencyMin}, // sinef_aff_frequency_min
        {317, &readPropertyReal, &FxSineForceAffector::setFrequencyMax}, // max_frequency
        {315, &readPropertyReal, &FxSineForceAffector::setFrequencyMax}, // sinef_aff_frequency_max
    };
    // A listed id ends the search even when its value cannot be set: a bad min_frequency returns
    // false without asking the base translator. Only NotListed falls through.
    const PropertyOutcome outcome = applyPropertyTable(rows, compiler, property, sine);
    if (outcome != PropertyOutcome::NotListed)
        return outcome == PropertyOutcome::Set;
    // The force vector and its application are every force affector's.
    FxBaseForceAffectorTranslator base;
    return base.translateChildProperty(compiler, node);
}

bool FxSineForceAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
