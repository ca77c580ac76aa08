/*
 * Matches a property against a table of collider settings and passes the value read to the
 * matching setter. It serves as the fallback for FxBoxColliderTranslator, which hands over its own
 * node unchanged, so the collider is looked up from the node again here.
 */
#include "kite/particle3d/script/translators/affectors/FxBaseColliderTranslator.h"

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
    using Collider = FxBaseCollider;
    // Prefixed and plain names share a setter. The two intersection rows repeat the same word
    // list, so a new word belongs in both. For example, slot 237 with the word of slot 246 calls
    // setIntersectionType(IT_BOX).
    static const PropertyRow<Collider> rows[] = {
        {235, &readPropertyReal, &Collider::setFriction}, // friction
        {238, &readPropertyReal, &Collider::setFriction}, // collision_friction
        {236, &readPropertyReal, &Collider::setBouncyness}, // bouncyness
        {239, &readPropertyReal, &Collider::setBouncyness}, // collision_bouncyness
        wordRow<Collider>(237, {{245, Collider::IT_POINT}, {246, Collider::IT_BOX}}, &Collider::setIntersectionType), // intersection
        wordRow<Collider>(240, {{245, Collider::IT_POINT}, {246, Collider::IT_BOX}}, &Collider::setIntersectionType), // collision_intersection
        wordRow<Collider>(241, {{242, Collider::CT_BOUNCE}, {243, Collider::CT_FLOW}}, &Collider::setCollisionType), // collision_type
    };
    return setFromPropertyTable(rows, compiler, property, collider);
}

bool FxBaseColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
