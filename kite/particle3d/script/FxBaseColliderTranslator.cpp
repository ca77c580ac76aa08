/*
 * Fills in a collider from one script property per call: the numbers friction and bouncyness, and
 * a word each for the intersection and the collision type. Nothing is kept between calls, and the
 * collider is looked up from the node's parent each time. That is what lets
 * FxBoxColliderTranslator create one of these on the spot and pass its own node on.
 */
#include "kite/particle3d/script/FxBaseColliderTranslator.h"

#include "kite/particle3d/affectors/FxBaseCollider.h"

namespace kite {

FxBaseColliderTranslator::FxBaseColliderTranslator() {}

FxBaseColliderTranslator::~FxBaseColliderTranslator() {}

bool FxBaseColliderTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* collider = parentContext<FxBaseCollider>(node);
    if (!property || !collider)
        return false;
    const std::string& name = property->name;
    // Serves both number branches. It reaches a setter only after a successful read, so this 0 is
    // not passed on by a failed one.
    float value = 0.f;
    if (name == "friction" || name == "collision_friction") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        collider->setFriction(value);
        return true;
    }
    if (name == "bouncyness" || name == "collision_bouncyness") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        collider->setBouncyness(value);
        return true;
    }
    std::string word;
    if (name == "intersection" || name == "collision_intersection") {
        if (!readPropertyString(compiler, property, &word))
            return false;
        // A word other than these two returns false before a setter runs, so the collider keeps
        // its former type.
        if (word == "point")
            collider->setIntersectionType(FxBaseCollider::IT_POINT);
        else if (word == "box")
            collider->setIntersectionType(FxBaseCollider::IT_BOX);
        else
            return false;
        return true;
    }
    if (name == "collision_type") {
        if (!readPropertyString(compiler, property, &word))
            return false;
        if (word == "bounce")
            collider->setCollisionType(FxBaseCollider::CT_BOUNCE);
        else if (word == "flow")
            collider->setCollisionType(FxBaseCollider::CT_FLOW);
        else
            return false;
        return true;
    }
    return false;
}

bool FxBaseColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
