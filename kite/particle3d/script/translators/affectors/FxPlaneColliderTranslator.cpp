/*
 * Reads the plane's own normal and leaves all other properties to the base collider translator.
 * The plane's table is tried first, and the base is asked only when the id is not in it.
 */
#include "kite/particle3d/script/translators/affectors/FxPlaneColliderTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/script/translators/affectors/FxBaseColliderTranslator.h"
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
    static const PropertyRow<FxPlaneCollider> rows[] = {
        {20, &readPropertyVector3, &FxPlaneCollider::setNormal}, // normal
        {298, &readPropertyVector3, &FxPlaneCollider::setNormal}, // plane_collider_normal
    };
    // The outcome has to tell an unlisted id from a listed one that could not be set. A normal (id
    // 20) with an unreadable value returns false here and never reaches the base translator, while
    // an id outside the table goes on to it.
    const PropertyOutcome outcome = applyPropertyTable(rows, compiler, property, plane);
    if (outcome != PropertyOutcome::NotListed)
        return outcome == PropertyOutcome::Set;
    FxBaseColliderTranslator colliderTranslator;
    return colliderTranslator.translateChildProperty(compiler, node);
}

bool FxPlaneColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
