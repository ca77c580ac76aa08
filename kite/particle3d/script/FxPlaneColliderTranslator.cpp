/*
 * Sets the normal of the enclosing FxPlaneCollider and leaves the properties it does not know to
 * the base collider translator. The normal is passed on as read, without being normalised here.
 */
#include "kite/particle3d/script/FxPlaneColliderTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/script/FxBaseColliderTranslator.h"
#include "kite/particle3d/affectors/FxPlaneCollider.h"

namespace kite {

FxPlaneColliderTranslator::FxPlaneColliderTranslator() {}

FxPlaneColliderTranslator::~FxPlaneColliderTranslator() {}

bool FxPlaneColliderTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* plane = parentContext<FxPlaneCollider>(node);
    if (!property || !plane)
        return false;
    const std::string& name = property->name;
    if (name == "normal" || name == "plane_collider_normal") {
        Vec3 normal;
        if (!readPropertyVector3(compiler, property, &normal))
            return false;
        plane->setNormal(normal);
        return true;
    }
    // The same node is handed on, so the result of the base translator decides whether the
    // property counts as handled. It is created per call and keeps nothing between properties.
    FxBaseColliderTranslator colliderTranslator;
    return colliderTranslator.translateChildProperty(compiler, node);
}

bool FxPlaneColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
