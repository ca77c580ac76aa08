/*
 * Gives the enclosing FxScaleAffector its scale rates, either for all axes at once or for one
 * axis. A rate written as a property is a plain number and is wrapped in a
 * FxDynamicAttributeFixed; one written as a child object goes through
 * FxDynamicAttributeTranslator. Both ways end in the same setter, and since_start_system is a
 * boolean beside them.
 */
#include "kite/particle3d/script/FxScaleAffectorTranslator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxScaleAffector.h"

#include <new>

namespace kite {

namespace {

// The setter of a rate keyword, or null.
using FxScaleAffectorSetter = void (FxScaleAffector::*)(FxDynamicAttribute*);

// Shared by the property and the object form, so a keyword added here works in both.
FxScaleAffectorSetter fxScaleAffectorSetter(const std::string& keyword)
{
    if (keyword == "xyz_scale")
        return &FxScaleAffector::setDynScaleXYZ;
    if (keyword == "x_scale")
        return &FxScaleAffector::setDynScaleX;
    if (keyword == "y_scale")
        return &FxScaleAffector::setDynScaleY;
    if (keyword == "z_scale")
        return &FxScaleAffector::setDynScaleZ;
    return nullptr;
}

} // namespace

FxScaleAffectorTranslator::FxScaleAffectorTranslator() {}

FxScaleAffectorTranslator::~FxScaleAffectorTranslator() {}

bool FxScaleAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* scale = parentContext<FxScaleAffector>(node);
    if (!property || !scale)
        return false;
    if (FxScaleAffectorSetter setter = fxScaleAffectorSetter(property->name)) {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        // The setters take a pointer to an attribute, so even a constant needs an object; a failed
        // allocation gives null here rather than an exception and counts as not handled.
        auto* rate = new (std::nothrow) FxDynamicAttributeFixed(value);
        if (!rate)
            return false;
        (scale->*setter)(rate);
        return true;
    }
    if (property->name == "since_start_system") {
        bool sinceStart = false;
        if (!readPropertyBool(compiler, property, &sinceStart))
            return false;
        scale->setSinceStartSystem(sinceStart);
        return true;
    }
    return false;
}

bool FxScaleAffectorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return false;
    auto* scale = parentContext<FxScaleAffector>(node);
    // The keyword of an object is its cls and not its name; the cast depends on the type check
    // above.
    FxScaleAffectorSetter setter = fxScaleAffectorSetter(static_cast<FxObjectAbstractNode*>(node)->cls);
    if (!scale || !setter)
        return false;
    FxDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, node);
    if (!attributeTranslator.dynamicAttribute)
        return false;
    (scale->*setter)(attributeTranslator.dynamicAttribute);
    return true;
}

} // namespace kite
