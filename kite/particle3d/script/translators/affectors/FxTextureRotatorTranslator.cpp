/*
 * Fills a texture rotator from its script section. The rotation and its speed can each be a plain
 * property or a nested section; the first form goes through the property table, the second through
 * the attribute table, and both call the same setters. The switch for own rotation speeds is a
 * plain property only.
 */
#include "kite/particle3d/script/translators/affectors/FxTextureRotatorTranslator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxTextureRotator.h"

namespace kite {

FxTextureRotatorTranslator::FxTextureRotatorTranslator() {}

FxTextureRotatorTranslator::~FxTextureRotatorTranslator() {}

bool FxTextureRotatorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* rotator = parentContext<FxTextureRotator>(node);
    if (!property || !rotator)
        return false;
    using Rotator = FxTextureRotator;
    // Each setting has a general and a tex_rot_ id, listed side by side with the same reader and
    // setter. The general id 17 is also used by the vortex tables, where it leads to that
    // affector's own setRotationSpeed.
    static const PropertyRow<Rotator> rows[] = {
        {9, &readPropertyBool, &Rotator::setUseOwnRotationSpeed}, // use_own_rotation
        {329, &readPropertyBool, &Rotator::setUseOwnRotationSpeed}, // tex_rot_use_own_rotation
        {17, &readPropertyFixedAttribute, &Rotator::setRotationSpeed}, // rotation_speed
        {330, &readPropertyFixedAttribute, &Rotator::setRotationSpeed}, // tex_rot_speed
        {18, &readPropertyFixedAttribute, &Rotator::setRotation}, // rotation
        {331, &readPropertyFixedAttribute, &Rotator::setRotation}, // tex_rot_rotation
    };
    return setFromPropertyTable(rows, compiler, property, rotator);
}

bool FxTextureRotatorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // All four attribute ids of the property table appear again here, both names included. Leaving
    // out 330, for instance, would make tex_rot_speed work as a number but not as a section.
    static const AttributeRow<FxTextureRotator> rows[] = {
        {17, &FxTextureRotator::setRotationSpeed}, // rotation_speed
        {330, &FxTextureRotator::setRotationSpeed}, // tex_rot_speed
        {18, &FxTextureRotator::setRotation}, // rotation
        {331, &FxTextureRotator::setRotation}, // tex_rot_rotation
    };
    return setFromAttributeSection(rows, compiler, node, parentContext<FxTextureRotator>(node));
}

} // namespace kite
