/*
 * Gives the FxTextureRotator in the parent node's context its rotation and rotation speed, each as
 * a dynamic attribute. An attribute can be written as a plain number, handled by
 * translateChildProperty, or as a nested object, handled by translateChildObject. Both paths find
 * the setter through the same keyword lookup, so a keyword added there works in both forms.
 */
#include "kite/particle3d/script/FxTextureRotatorTranslator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxTextureRotator.h"

#include <new>

namespace kite {

namespace {

using FxTextureRotatorSetter = void (FxTextureRotator::*)(FxDynamicAttribute*);

// The setter of an attribute keyword, or null.
FxTextureRotatorSetter fxTextureRotatorSetter(const std::string& keyword)
{
    if (keyword == "rotation_speed" || keyword == "tex_rot_speed")
        return &FxTextureRotator::setRotationSpeed;
    if (keyword == "rotation" || keyword == "tex_rot_rotation")
        return &FxTextureRotator::setRotation;
    // Null tells the callers that the keyword is not an attribute, and they leave the node
    // unhandled.
    return nullptr;
}

} // namespace

FxTextureRotatorTranslator::FxTextureRotatorTranslator() {}

FxTextureRotatorTranslator::~FxTextureRotatorTranslator() {}

bool FxTextureRotatorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* rotator = parentContext<FxTextureRotator>(node);
    if (!property || !rotator)
        return false;
    const std::string& name = property->name;
    if (name == "use_own_rotation" || name == "tex_rot_use_own_rotation") {
        bool own = false;
        if (!readPropertyBool(compiler, property, &own))
            return false;
        rotator->setUseOwnRotationSpeed(own);
        return true;
    }
    if (FxTextureRotatorSetter setter = fxTextureRotatorSetter(name)) {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        // The setters take an attribute object, not a number, so "rotation 45" becomes a fixed
        // attribute of 45 passed to setRotation. It is created after the value has been read, so a
        // bad value allocates nothing.
        auto* attribute = new (std::nothrow) FxDynamicAttributeFixed(value);
        if (!attribute)
            return false;
        (rotator->*setter)(attribute);
        return true;
    }
    return false;
}

bool FxTextureRotatorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return false;
    auto* rotator = parentContext<FxTextureRotator>(node);
    FxTextureRotatorSetter setter = fxTextureRotatorSetter(static_cast<FxObjectAbstractNode*>(node)->cls);
    // Checked before the attribute is translated, so nothing is built that has no rotator or
    // setter to go to.
    if (!rotator || !setter)
        return false;
    FxDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, node);
    // The translator leaves its result in this field; null means no attribute came out of the
    // section, and the rotator keeps what it had.
    if (!attributeTranslator.dynamicAttribute)
        return false;
    (rotator->*setter)(attributeTranslator.dynamicAttribute);
    return true;
}

} // namespace kite
