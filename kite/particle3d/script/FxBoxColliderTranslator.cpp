/*
 * Handles the three sizes of a box collider and its inner collision flag, and leaves other
 * keywords to FxBaseColliderTranslator. The same node is passed along, so both translators look up
 * their collider through the same parent.
 */
#include "kite/particle3d/script/FxBoxColliderTranslator.h"

#include "kite/particle3d/script/FxBaseColliderTranslator.h"

#include "kite/particle3d/affectors/FxBoxCollider.h"

namespace kite {

FxBoxColliderTranslator::FxBoxColliderTranslator() {}

FxBoxColliderTranslator::~FxBoxColliderTranslator() {}

bool FxBoxColliderTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* box = parentContext<FxBoxCollider>(node);
    if (!property || !box)
        return false;
    const std::string& name = property->name;
    float value = 0.f;
    if (name == "box_width" || name == "box_collider_width") {
        // A size keyword whose value does not read ends here with false; it is not offered to the
        // shared translator.
        if (!readPropertyReal(compiler, property, &value))
            return false;
        box->setWidth(value);
        return true;
    }
    if (name == "box_height" || name == "box_collider_height") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        box->setHeight(value);
        return true;
    }
    if (name == "box_depth" || name == "box_collider_depth") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        box->setDepth(value);
        return true;
    }
    if (name == "inner_collision") {
        bool inner = false;
        if (!readPropertyBool(compiler, property, &inner))
            return false;
        box->setInnerCollision(inner);
        return true;
    }
    // The shared translator carries nothing from one call to the next, so a temporary is enough.
    // For friction 0.5 none of the names above match, and the call ends in setFriction(0.5). Its
    // result is returned unchanged.
    FxBaseColliderTranslator colliderTranslator;
    return colliderTranslator.translateChildProperty(compiler, node);
}

bool FxBoxColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
