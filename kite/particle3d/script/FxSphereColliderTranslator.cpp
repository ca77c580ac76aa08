/*
 * Applies a sphere collider section's properties to the FxSphereCollider in the parent node's
 * context. Radius and inner collision are read here, and the remaining keywords fall through to
 * the translator shared by colliders.
 */
#include "kite/particle3d/script/FxSphereColliderTranslator.h"

#include "kite/particle3d/script/FxBaseColliderTranslator.h"
#include "kite/particle3d/affectors/FxSphereCollider.h"

namespace kite {

FxSphereColliderTranslator::FxSphereColliderTranslator() {}

FxSphereColliderTranslator::~FxSphereColliderTranslator() {}

bool FxSphereColliderTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* sphere = parentContext<FxSphereCollider>(node);
    if (!property || !sphere)
        return false;
    const std::string& name = property->name;
    if (name == "radius" || name == "sphere_collider_radius") {
        float radius = 0.f;
        if (!readPropertyReal(compiler, property, &radius))
            return false;
        sphere->setRadius(radius);
        return true;
    }
    if (name == "inner_collision") {
        bool inner = false;
        // Any single word but "true" reads as false, so "inner_collision yes" switches it off and
        // still counts as handled.
        if (!readPropertyBool(compiler, property, &inner))
            return false;
        sphere->setInnerCollision(inner);
        return true;
    }
    // The base translator gets the untouched node and its answer is returned as is, so a keyword
    // unknown to both stays unhandled.
    FxBaseColliderTranslator colliderTranslator;
    return colliderTranslator.translateChildProperty(compiler, node);
}

bool FxSphereColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
