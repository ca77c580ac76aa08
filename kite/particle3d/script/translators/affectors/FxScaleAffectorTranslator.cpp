/*
 * Fills a scale affector from its script section. A scale can be written in two forms, as a plain
 * property or as a nested section, and each form has its own method and its own table. Both forms
 * end in the same setters of the affector that the parent section holds.
 */
#include "kite/particle3d/script/translators/affectors/FxScaleAffectorTranslator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxScaleAffector.h"

namespace kite {

FxScaleAffectorTranslator::FxScaleAffectorTranslator() {}

FxScaleAffectorTranslator::~FxScaleAffectorTranslator() {}

bool FxScaleAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* scale = parentContext<FxScaleAffector>(node);
    if (!property || !scale)
        return false;
    static const PropertyRow<FxScaleAffector> rows[] = {
        {308, &readPropertyFixedAttribute, &FxScaleAffector::setDynScaleXYZ}, // xyz_scale
        {309, &readPropertyFixedAttribute, &FxScaleAffector::setDynScaleX}, // x_scale
        {310, &readPropertyFixedAttribute, &FxScaleAffector::setDynScaleY}, // y_scale
        {311, &readPropertyFixedAttribute, &FxScaleAffector::setDynScaleZ}, // z_scale
        {45, &readPropertyBool, &FxScaleAffector::setSinceStartSystem}, // since_start_system
    };
    return setFromPropertyTable(rows, compiler, property, scale);
}

bool FxScaleAffectorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // The ids repeat the scale rows of the property table and need to stay in step with them: an
    // id present in only one table is accepted in only one form. The since_start_system row (45)
    // has no counterpart here because it is a bool and not an attribute.
    static const AttributeRow<FxScaleAffector> rows[] = {
        {308, &FxScaleAffector::setDynScaleXYZ}, // xyz_scale
        {309, &FxScaleAffector::setDynScaleX}, // x_scale
        {310, &FxScaleAffector::setDynScaleY}, // y_scale
        {311, &FxScaleAffector::setDynScaleZ}, // z_scale
    };
    return setFromAttributeSection(rows, compiler, node, parentContext<FxScaleAffector>(node));
}

} // namespace kite
