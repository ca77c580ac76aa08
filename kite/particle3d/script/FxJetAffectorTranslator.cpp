#include "kite/particle3d/script/FxJetAffectorTranslator.h"

#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/affectors/FxJetAffector.h"

#include <new>

namespace kite {

FxJetAffectorTranslator::FxJetAffectorTranslator() {}

FxJetAffectorTranslator::~FxJetAffectorTranslator() {}

bool FxJetAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* jet = parentContext<FxJetAffector>(node);
    if (!property || !jet || (property->name != "acceleration" && property->name != "jet_aff_accel"))
        return false;
    float value = 0.f;
    if (!readPropertyReal(compiler, property, &value))
        return false;
    auto* acceleration = new (std::nothrow) FxDynamicAttributeFixed(value);
    if (!acceleration)
        return false;
    jet->setDynAcceleration(acceleration);
    return true;
}

bool FxJetAffectorTranslator::translateChildObject(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return false;
    const std::string& cls = static_cast<FxObjectAbstractNode*>(node)->cls;
    auto* jet = parentContext<FxJetAffector>(node);
    if (!jet || (cls != "acceleration" && cls != "jet_aff_accel"))
        return false;
    FxDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, node);
    if (!attributeTranslator.dynamicAttribute)
        return false;
    jet->setDynAcceleration(attributeTranslator.dynamicAttribute);
    return true;
}

} // namespace kite
