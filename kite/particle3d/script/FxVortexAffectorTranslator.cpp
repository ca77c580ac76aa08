/*
 * Turns the vortex entries of a particle script into calls on an FxVortexAffector. Plain
 * properties give a rotation axis or a constant speed, while a nested speed object is built by
 * FxDynamicAttributeTranslator; both speed forms end in setRotationSpeed. Each handler returns
 * false for an unknown keyword or a value it cannot read, and then leaves the affector unchanged.
 */
#include "kite/particle3d/script/FxVortexAffectorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxVortexAffector.h"

#include <new>

namespace kite {

FxVortexAffectorTranslator::FxVortexAffectorTranslator() {}

FxVortexAffectorTranslator::~FxVortexAffectorTranslator() {}

bool FxVortexAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* vortex = parentContext<FxVortexAffector>(node);
    if (!property || !vortex)
        return false;
    const std::string& name = property->name;
    if (name == "rotation_axis" || name == "vortex_aff_vector") {
        Vec3 axis;
        if (!readPropertyVector3(compiler, property, &axis))
            return false;
        vortex->setRotationVector(axis);
        return true;
    }
    if (name == "rotation_speed" || name == "vortex_aff_speed") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        // The plain number is wrapped as a fixed attribute, since setRotationSpeed takes an
        // attribute object. With nothrow a failed allocation gives null, which the check below
        // relies on.
        auto* speed = new (std::nothrow) FxDynamicAttributeFixed(value);
        if (!speed)
            return false;
        vortex->setRotationSpeed(speed);
        return true;
    }
    return false;
}

bool FxVortexAffectorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return false;
    // The cast relies on the type test above, and the reference is valid only while node lives.
    const std::string& cls = static_cast<FxObjectAbstractNode*>(node)->cls;
    auto* vortex = parentContext<FxVortexAffector>(node);
    if (!vortex || (cls != "rotation_speed" && cls != "vortex_aff_speed"))
        return false;
    FxDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, node);
    if (!attributeTranslator.dynamicAttribute)
        return false;
    vortex->setRotationSpeed(attributeTranslator.dynamicAttribute);
    return true;
}

} // namespace kite
