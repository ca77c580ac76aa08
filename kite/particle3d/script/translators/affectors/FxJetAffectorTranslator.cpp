/*
 * Passes an acceleration to the jet affector from either form a script can use: a plain value
 * through translateChildProperty, or a nested section through translateChildObject. Both end in
 * setDynAcceleration, so the form translated last makes the final call.
 */
#include "kite/particle3d/script/translators/affectors/FxJetAffectorTranslator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxJetAffector.h"

namespace kite {

FxJetAffectorTranslator::FxJetAffectorTranslator() {}

FxJetAffectorTranslator::~FxJetAffectorTranslator() {}

bool FxJetAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* jet = parentContext<FxJetAffector>(node);
    if (!property || !jet)
        return false;
    static const PropertyRow<FxJetAffector> rows[] = {
        {1, &readPropertyFixedAttribute, &FxJetAffector::setDynAcceleration}, // acceleration
        {286, &readPropertyFixedAttribute, &FxJetAffector::setDynAcceleration}, // jet_aff_accel
    };
    return setFromPropertyTable(rows, compiler, property, jet);
}

bool FxJetAffectorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // Same slots as the property table above; the two must be kept in step for a name to work in
    // both forms.
    static const AttributeRow<FxJetAffector> rows[] = {
        {1, &FxJetAffector::setDynAcceleration}, // acceleration
        {286, &FxJetAffector::setDynAcceleration}, // jet_aff_accel
    };
    return setFromAttributeSection(rows, compiler, node, parentContext<FxJetAffector>(node));
}

} // namespace kite
