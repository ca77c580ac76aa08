/*
 * Tries the box's own properties first and passes the rest to FxBaseColliderTranslator, so a box
 * section accepts both sets. Nested objects are not handled.
 */
#include "kite/particle3d/script/translators/affectors/FxBoxColliderTranslator.h"

#include "kite/particle3d/script/translators/affectors/FxBaseColliderTranslator.h"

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
    static const PropertyRow<FxBoxCollider> rows[] = {
        {12, &readPropertyReal, &FxBoxCollider::setWidth}, // box_width
        {232, &readPropertyReal, &FxBoxCollider::setWidth}, // box_collider_width
        {13, &readPropertyReal, &FxBoxCollider::setHeight}, // box_height
        {233, &readPropertyReal, &FxBoxCollider::setHeight}, // box_collider_height
        {14, &readPropertyReal, &FxBoxCollider::setDepth}, // box_depth
        {234, &readPropertyReal, &FxBoxCollider::setDepth}, // box_collider_depth
        {247, &readPropertyBool, &FxBoxCollider::setInnerCollision}, // inner_collision
    };
    const PropertyOutcome outcome = applyPropertyTable(rows, compiler, property, box);
    // Just NotListed falls through to the shared collider properties. A box_width whose value does
    // not read returns false here, while friction, absent from the table above, goes on to the
    // base translator.
    if (outcome != PropertyOutcome::NotListed)
        return outcome == PropertyOutcome::Set;
    // A temporary is enough because the call finds its collider through the node, not through the
    // translator.
    FxBaseColliderTranslator colliderTranslator;
    return colliderTranslator.translateChildProperty(compiler, node);
}

bool FxBoxColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
