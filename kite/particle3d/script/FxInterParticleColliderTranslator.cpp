#include "kite/particle3d/script/FxInterParticleColliderTranslator.h"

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
    const std::string& name = property->name;
    if (name == "adjustment" || name == "ip_adjustment") {
        float value = 0.f;
        if (!readPropertyReal(compiler, property, &value))
            return false;
        collider->setAdjustment(value);
        return true;
    }
    if (name == "collision_response" || name == "ip_collision_response") {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        if (word == "average_velocity")
            collider->setInterParticleCollisionResponse(FxParticle3DInterParticleCollider::IPCR_AVERAGE_VELOCITY);
        else if (word == "angle_based_velocity")
            collider->setInterParticleCollisionResponse(FxParticle3DInterParticleCollider::IPCR_ANGLE_BASED_VELOCITY);
        else
            return false;
        return true;
    }
    return false;
}

bool FxInterParticleColliderTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
