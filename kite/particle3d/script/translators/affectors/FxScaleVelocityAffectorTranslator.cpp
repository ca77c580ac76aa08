/*
 * Fills a scale-velocity affector from its script section. The velocity scale may be a plain
 * property or a nested section, which arrive through different methods but reach the same setter.
 * The two switches exist only as plain properties.
 */
#include "kite/particle3d/script/translators/affectors/FxScaleVelocityAffectorTranslator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"

#include <new>

#include "kite/particle3d/affectors/FxScaleVelocityAffector.h"

namespace kite {

FxScaleVelocityAffectorTranslator::FxScaleVelocityAffectorTranslator() {}

FxScaleVelocityAffectorTranslator::~FxScaleVelocityAffectorTranslator() {}

bool FxScaleVelocityAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* affector = parentContext<FxScaleVelocityAffector>(node);
    if (!property || !affector)
        return false;
    using Affector = FxScaleVelocityAffector;
    // The scale is read as a fixed attribute, so the setter receives the same kind of argument as
    // it does from a nested section; the other rows read bools.
    static const PropertyRow<Affector> rows[] = {
        {312, &readPropertyFixedAttribute, &Affector::setDynScaleVelocity}, // velocity_scale
        {45, &readPropertyBool, &Affector::setSinceStartSystem}, // since_start_system
        {313, &readPropertyBool, &Affector::setStopAtFlip}, // stop_at_flip
    };
    return setFromPropertyTable(rows, compiler, property, affector);
}

bool FxScaleVelocityAffectorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // Id 312 stands in both tables on purpose, one for each way of writing the scale. A section
    // with another id finds no row here.
    static const AttributeRow<FxScaleVelocityAffector> rows[] = {
        {312, &FxScaleVelocityAffector::setDynScaleVelocity}, // velocity_scale
    };
    return setFromAttributeSection(rows, compiler, node, parentContext<FxScaleVelocityAffector>(node));
}

} // namespace kite
