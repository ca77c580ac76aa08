/*
 * Fills in a sine force affector from the properties of its script section. The target is the
 * FxSineForceAffector in the parent node's context, so that section must have been translated
 * before its properties arrive. The two frequency bounds are handled here, other keywords go to
 * the shared force affector translator, and nested objects are declined.
 */
#include "kite/particle3d/script/FxSineForceAffectorTranslator.h"

#include "kite/particle3d/script/FxBaseForceAffectorTranslator.h"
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
    const std::string& name = property->name;
    float value = 0.f;
    if (name == "min_frequency" || name == "sinef_aff_frequency_min") {
        // A matched keyword whose value does not read returns false at once and is not offered to
        // the base translator, so "min_frequency abc" leaves the affector as it was.
        if (!readPropertyReal(compiler, property, &value))
            return false;
        sine->setFrequencyMin(value);
        return true;
    }
    if (name == "max_frequency" || name == "sinef_aff_frequency_max") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        sine->setFrequencyMax(value);
        return true;
    }
    // The force vector and its application are every force affector's.
    FxBaseForceAffectorTranslator base;
    return base.translateChildProperty(compiler, node);
}

bool FxSineForceAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
