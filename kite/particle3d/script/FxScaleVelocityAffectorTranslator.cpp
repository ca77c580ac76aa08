/*
 * Sets up the enclosing FxScaleVelocityAffector from a script. velocity_scale may be a property
 * with one number, which becomes a FxDynamicAttributeFixed, or a child object that
 * FxDynamicAttributeTranslator turns into an attribute. The two boolean properties,
 * since_start_system and stop_at_flip, are passed straight on.
 */
#include "kite/particle3d/script/FxScaleVelocityAffectorTranslator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/FxDynamicAttributeTranslator.h"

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
    const std::string& name = property->name;
    if (name == "velocity_scale") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        auto* scale = new (std::nothrow) FxDynamicAttributeFixed(value);
        if (!scale)
            return false;
        affector->setDynScaleVelocity(scale);
        return true;
    }
    bool flag = false;
    if (name == "since_start_system") {
        if (!readPropertyBool(compiler, property, &flag))
            return false;
        affector->setSinceStartSystem(flag);
        return true;
    }
    if (name == "stop_at_flip") {
        if (!readPropertyBool(compiler, property, &flag))
            return false;
        affector->setStopAtFlip(flag);
        return true;
    }
    return false;
}

bool FxScaleVelocityAffectorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // The order of the tests matters: cls is read only after the node is known to be an object.
    if (!node || node->type != FxAbstractNodeType::Object || static_cast<FxObjectAbstractNode*>(node)->cls != "velocity_scale")
        return false;
    auto* affector = parentContext<FxScaleVelocityAffector>(node);
    if (!affector)
        return false;
    FxDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, node);
    // The attribute is taken from the node's context, so this must follow the translate call. The
    // dynamic_cast gives null when the context is empty or of another type, and the affector then
    // keeps its present scale.
    auto* scale = dynamic_cast<FxDynamicAttribute*>(node->context);
    if (!scale)
        return false;
    affector->setDynScaleVelocity(scale);
    return true;
}

} // namespace kite
