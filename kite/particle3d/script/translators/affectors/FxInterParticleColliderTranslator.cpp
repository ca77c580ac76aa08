/*
 * Sets how particles respond to hitting each other, reading a number and a response word into the
 * collider found through the node's parent context. Each setting has a plain and an "ip_" name
 * that lead to the same setter.
 */
#include "kite/particle3d/script/translators/affectors/FxInterParticleColliderTranslator.h"

#include "kite/particle3d/affectors/FxParticle3DInterParticleCollider.h"

namespace kite {

FxInterParticleColliderTranslator::FxInterParticleColliderTranslator() {}

FxInterParticleColliderTranslator::~FxInterParticleColliderTranslator() {}

bool FxInterParticleColliderTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* collider = parentContext<FxParticle3DInterParticleCollider>(node);
    if (!property || !collider)
        return false;
    using Collider = FxParticle3DInterParticleCollider;
    // One list feeds both response rows, so the two names cannot drift apart. It must be declared
    // before the rows, which are built from it on first use. The word of slot 285, for example,
    // gives IPCR_ANGLE_BASED_VELOCITY.
    static const std::vector<WordValue<Collider::InterParticleCollisionResponse>> responses = {
        {284, Collider::IPCR_AVERAGE_VELOCITY}, // average_velocity
        {285, Collider::IPCR_ANGLE_BASED_VELOCITY}, // angle_based_velocity
    };
    static const PropertyRow<Collider> rows[] = {
        {280, &readPropertyReal, &Collider::setAdjustment}, // adjustment
        {282, &readPropertyReal, &Collider::setAdjustment}, // ip_adjustment
        wordRow<Collider>(281, responses, &Collider::setInterParticleCollisionResponse), // collision_response
        wordRow<Collider>(283, responses, &Collider::setInterParticleCollisionResponse), // ip_collision_response
    };
    return setFromPropertyTable(rows, compiler, property, collider);
}

bool FxInterParticleColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
