/*
 * Reads the radius and the inner-collision switch of a sphere collider, and hands every property
 * outside that table to the base collider translator. The sphere itself is found through the
 * node's parent section.
 */
#include "kite/particle3d/script/translators/affectors/FxSphereColliderTranslator.h"

#include "kite/particle3d/script/translators/affectors/FxBaseColliderTranslator.h"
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
    static const PropertyRow<FxSphereCollider> rows[] = {
        {28, &readPropertyReal, &FxSphereCollider::setRadius}, // radius
        {318, &readPropertyReal, &FxSphereCollider::setRadius}, // sphere_collider_radius
        {247, &readPropertyBool, &FxSphereCollider::setInnerCollision}, // inner_collision
    };
    // There are three cases to keep apart. A radius that is set returns true, a radius that cannot
    // be set returns false at once, and an id missing from the table goes on to the base
    // translator, which gets the node unchanged.
    const PropertyOutcome outcome = applyPropertyTable(rows, compiler, property, sphere);
    if (outcome != PropertyOutcome::NotListed)
        return outcome == PropertyOutcome::Set;
    FxBaseColliderTranslator colliderTranslator;
    return colliderTranslator.translateChildProperty(compiler, node);
}

bool FxSphereColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
