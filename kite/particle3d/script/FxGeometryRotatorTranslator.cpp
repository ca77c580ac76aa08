#include "kite/particle3d/script/FxGeometryRotatorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxGeometryRotator.h"

#include <new>

namespace kite {

FxGeometryRotatorTranslator::FxGeometryRotatorTranslator() {}

FxGeometryRotatorTranslator::~FxGeometryRotatorTranslator() {}

bool FxGeometryRotatorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* rotator = parentContext<FxGeometryRotator>(node);
    if (!property || !rotator)
        return false;
    const std::string& name = property->name;
    if (name == "use_own_rotation" || name == "geom_rot_use_own_rotation") {
        bool own = false;
        if (!readPropertyBool(compiler, property, &own))
            return false;
        rotator->setUseOwnRotationSpeed(own);
        return true;
    }
    if (name == "rotation_speed" || name == "geom_rot_rotation_speed") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        auto* speed = new (std::nothrow) FxDynamicAttributeFixed(value);
        if (!speed)
            return false;
        rotator->setRotationSpeed(speed);
        return true;
    }
    if (name == "rotation_axis" || name == "geom_rot_axis") {
        Vec3 axis;
        if (!readPropertyVector3(compiler, property, &axis))
            return false;
        rotator->setRotationAxis(axis);
        return true;
    }
    return false;
}

bool FxGeometryRotatorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return false;
    const std::string& cls = static_cast<FxObjectAbstractNode*>(node)->cls;
    auto* rotator = parentContext<FxGeometryRotator>(node);
    if (!rotator || (cls != "rotation_speed" && cls != "geom_rot_rotation_speed"))
        return false;
    FxDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, node);
    if (!attributeTranslator.dynamicAttribute)
        return false;
    rotator->setRotationSpeed(attributeTranslator.dynamicAttribute);
    return true;
}

} // namespace kite
