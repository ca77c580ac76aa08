/*
 * Sets the radius of the FxVelocityMatchingAffector in the parent node's context; other properties
 * and nested objects are reported back as unhandled.
 */
#include "kite/particle3d/script/FxVelocityMatchingAffectorTranslator.h"

#include "kite/particle3d/affectors/FxVelocityMatchingAffector.h"

namespace kite {

FxVelocityMatchingAffectorTranslator::FxVelocityMatchingAffectorTranslator() {}

FxVelocityMatchingAffectorTranslator::~FxVelocityMatchingAffectorTranslator() {}

bool FxVelocityMatchingAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* matching = parentContext<FxVelocityMatchingAffector>(node);
    // A missing parent, a parent without a context and a context of another class all end here,
    // before the affector is used.
    if (!property || !matching)
        return false;
    if (property->name == "radius" || property->name == "velocity_matching_radius") {
        float radius = 0.f;
        // On failure the affector keeps its radius and the caller sees the property as unhandled.
        if (!readPropertyReal(compiler, property, &radius))
            return false;
        matching->setRadius(radius);
        return true;
    }
    return false;
}

bool FxVelocityMatchingAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
