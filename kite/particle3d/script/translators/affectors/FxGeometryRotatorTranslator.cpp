/*
 * Fills in a geometry rotator from two kinds of child node. Plain properties go through
 * translateChildProperty, nested sections through translateChildObject, and the rotation speed can
 * arrive by either path. Both paths find the rotator through the node's parent context and end in
 * the same setter.
 */
#include "kite/particle3d/script/translators/affectors/FxGeometryRotatorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxGeometryRotator.h"

namespace kite {

FxGeometryRotatorTranslator::FxGeometryRotatorTranslator() {}

FxGeometryRotatorTranslator::~FxGeometryRotatorTranslator() {}

bool FxGeometryRotatorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* rotator = parentContext<FxGeometryRotator>(node);
    if (!property || !rotator)
        return false;
    using Rotator = FxGeometryRotator;
    // A speed written as a plain value is read as a fixed attribute, because setRotationSpeed
    // takes an attribute here as well as from a nested section.
    static const PropertyRow<Rotator> rows[] = {
        {9, &readPropertyBool, &Rotator::setUseOwnRotationSpeed}, // use_own_rotation
        {276, &readPropertyBool, &Rotator::setUseOwnRotationSpeed}, // geom_rot_use_own_rotation
        {17, &readPropertyFixedAttribute, &Rotator::setRotationSpeed}, // rotation_speed
        {277, &readPropertyFixedAttribute, &Rotator::setRotationSpeed}, // geom_rot_rotation_speed
        {19, &readPropertyVector3, &Rotator::setRotationAxis}, // rotation_axis
        {278, &readPropertyVector3, &Rotator::setRotationAxis}, // geom_rot_axis
    };
    return setFromPropertyTable(rows, compiler, property, rotator);
}

bool FxGeometryRotatorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // These slots repeat the speed rows of translateChildProperty. A name added to one table alone
    // would work in just one of the two forms.
    static const AttributeRow<FxGeometryRotator> rows[] = {
        {17, &FxGeometryRotator::setRotationSpeed}, // rotation_speed
        {277, &FxGeometryRotator::setRotationSpeed}, // geom_rot_rotation_speed
    };
    return setFromAttributeSection(rows, compiler, node, parentContext<FxGeometryRotator>(node));
}

} // namespace kite
