/*
 * Fills a vortex affector from its script section. The rotation axis is a plain vector property,
 * while the rotation speed may be a plain property or a nested section. The two methods share no
 * state: each finds the affector again through the node's parent section.
 */
#include "kite/particle3d/script/translators/affectors/FxVortexAffectorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxVortexAffector.h"

namespace kite {

FxVortexAffectorTranslator::FxVortexAffectorTranslator() {}

FxVortexAffectorTranslator::~FxVortexAffectorTranslator() {}

bool FxVortexAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* vortex = parentContext<FxVortexAffector>(node);
    if (!property || !vortex)
        return false;
    // The axis rows read a vector and the speed rows a fixed attribute, so the reader of a row has
    // to match the argument of its setter. Ids 19 and 333 are two names for the axis.
    static const PropertyRow<FxVortexAffector> rows[] = {
        {19, &readPropertyVector3, &FxVortexAffector::setRotationVector}, // rotation_axis
        {333, &readPropertyVector3, &FxVortexAffector::setRotationVector}, // vortex_aff_vector
        {17, &readPropertyFixedAttribute, &FxVortexAffector::setRotationSpeed}, // rotation_speed
        {334, &readPropertyFixedAttribute, &FxVortexAffector::setRotationSpeed}, // vortex_aff_speed
    };
    return setFromPropertyTable(rows, compiler, property, vortex);
}

bool FxVortexAffectorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // Only the speed can be a nested section. Both of its ids are listed, so either name works in
    // this form as it does for a plain property.
    static const AttributeRow<FxVortexAffector> rows[] = {
        {17, &FxVortexAffector::setRotationSpeed}, // rotation_speed
        {334, &FxVortexAffector::setRotationSpeed}, // vortex_aff_speed
    };
    return setFromAttributeSection(rows, compiler, node, parentContext<FxVortexAffector>(node));
}

} // namespace kite
