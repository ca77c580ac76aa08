#include "kite/particle3d/affectors/FxAffectorManager.h"

#include "kite/particle3d/affectors/FxAlignAffector.h"
#include "kite/particle3d/affectors/FxBoxCollider.h"
#include "kite/particle3d/affectors/FxCollisionAvoidanceAffector.h"
#include "kite/particle3d/affectors/FxColorAffector.h"
#include "kite/particle3d/affectors/FxFlockCenteringAffector.h"
#include "kite/particle3d/affectors/FxForceFieldAffector.h"
#include "kite/particle3d/affectors/FxGeometryRotator.h"
#include "kite/particle3d/affectors/FxGravityAffector.h"
#include "kite/particle3d/affectors/FxJetAffector.h"
#include "kite/particle3d/affectors/FxLineAffector.h"
#include "kite/particle3d/affectors/FxLinearForceAffector.h"
#include "kite/particle3d/affectors/FxParticle3DInterParticleCollider.h"
#include "kite/particle3d/affectors/FxParticleFollower.h"
#include "kite/particle3d/affectors/FxPathFollower.h"
#include "kite/particle3d/affectors/FxPlaneCollider.h"
#include "kite/particle3d/affectors/FxRandomiser.h"
#include "kite/particle3d/affectors/FxScaleAffector.h"
#include "kite/particle3d/affectors/FxScaleVelocityAffector.h"
#include "kite/particle3d/affectors/FxSineForceAffector.h"
#include "kite/particle3d/affectors/FxSphereCollider.h"
#include "kite/particle3d/affectors/FxTextureAnimator.h"
#include "kite/particle3d/affectors/FxTextureRotator.h"
#include "kite/particle3d/affectors/FxVelocityMatchingAffector.h"
#include "kite/particle3d/affectors/FxVortexAffector.h"

namespace kite {

namespace {

struct FxAffectorManagerRow
{
    const char* type;
    FxAffector* (*create)();
};

template <typename T>
FxAffector* fxAffectorManagerMake()
{
    return T::create();
}

// Exact, case-sensitive names; the first match wins.
const FxAffectorManagerRow kFxAffectorManagerRows[] = {
    {"Align", &fxAffectorManagerMake<FxAlignAffector>},
    {"BoxCollider", &fxAffectorManagerMake<FxBoxCollider>},
    {"CollisionAvoidance", &fxAffectorManagerMake<FxCollisionAvoidanceAffector>},
    {"Colour", &fxAffectorManagerMake<FxColorAffector>},
    {"FlockCentering", &fxAffectorManagerMake<FxFlockCenteringAffector>},
    {"ForceField", &fxAffectorManagerMake<FxForceFieldAffector>},
    {"GeometryRotator", &fxAffectorManagerMake<FxGeometryRotator>},
    {"Gravity", &fxAffectorManagerMake<FxGravityAffector>},
    {"InterParticleCollider", &fxAffectorManagerMake<FxParticle3DInterParticleCollider>},
    {"Jet", &fxAffectorManagerMake<FxJetAffector>},
    {"Line", &fxAffectorManagerMake<FxLineAffector>},
    {"LinearForce", &fxAffectorManagerMake<FxLinearForceAffector>},
    {"ParticleFollower", &fxAffectorManagerMake<FxParticleFollower>},
    {"PathFollower", &fxAffectorManagerMake<FxPathFollower>},
    {"PlaneCollider", &fxAffectorManagerMake<FxPlaneCollider>},
    {"Randomiser", &fxAffectorManagerMake<FxRandomiser>},
    {"Scale", &fxAffectorManagerMake<FxScaleAffector>},
    {"ScaleVelocity", &fxAffectorManagerMake<FxScaleVelocityAffector>},
    {"SineForce", &fxAffectorManagerMake<FxSineForceAffector>},
    {"SphereCollider", &fxAffectorManagerMake<FxSphereCollider>},
    {"TextureAnimator", &fxAffectorManagerMake<FxTextureAnimator>},
    {"TextureRotator", &fxAffectorManagerMake<FxTextureRotator>},
    {"VelocityMatching", &fxAffectorManagerMake<FxVelocityMatchingAffector>},
    {"Vortex", &fxAffectorManagerMake<FxVortexAffector>},
};

} // namespace

FxAffectorManager* FxAffectorManager::Instance()
{
    static FxAffectorManager manager;
    return &manager;
}

FxAffector* FxAffectorManager::createAffector(const std::string& type) const
{
    for (const FxAffectorManagerRow& row : kFxAffectorManagerRows)
        if (type == row.type)
            return row.create();
    return nullptr;
}

} // namespace kite

// The translators of the affector types' own properties, by type name.
#include "kite/particle3d/script/FxBaseColliderTranslator.h"
#include "kite/particle3d/script/FxBaseForceAffectorTranslator.h"
#include "kite/particle3d/script/FxBoxColliderTranslator.h"
#include "kite/particle3d/script/FxAlignAffectorTranslator.h"
#include "kite/particle3d/script/FxCollisionAvoidanceAffectorTranslator.h"
#include "kite/particle3d/script/FxFlockCenteringAffectorTranslator.h"
#include "kite/particle3d/script/FxForceFieldAffectorTranslator.h"
#include "kite/particle3d/script/FxParticleFollowerTranslator.h"
#include "kite/particle3d/script/FxPathFollowerTranslator.h"
#include "kite/particle3d/script/FxPlaneColliderTranslator.h"
#include "kite/particle3d/script/FxSphereColliderTranslator.h"
#include "kite/particle3d/script/FxVelocityMatchingAffectorTranslator.h"
#include "kite/particle3d/script/FxGravityAffectorTranslator.h"
#include "kite/particle3d/script/FxInterParticleColliderTranslator.h"
#include "kite/particle3d/script/FxLineAffectorTranslator.h"
#include "kite/particle3d/script/FxLinearForceAffectorTranslator.h"
#include "kite/particle3d/script/FxRandomiserTranslator.h"
#include "kite/particle3d/script/FxScaleVelocityAffectorTranslator.h"
#include "kite/particle3d/script/FxColorAffectorTranslator.h"
#include "kite/particle3d/script/FxGeometryRotatorTranslator.h"
#include "kite/particle3d/script/FxJetAffectorTranslator.h"
#include "kite/particle3d/script/FxScaleAffectorTranslator.h"
#include "kite/particle3d/script/FxSineForceAffectorTranslator.h"
#include "kite/particle3d/script/FxTextureAnimatorTranslator.h"
#include "kite/particle3d/script/FxTextureRotatorTranslator.h"
#include "kite/particle3d/script/FxVortexAffectorTranslator.h"

#include <utility>

namespace kite {

FxScriptTranslator* FxAffectorManager::getTranslator(const std::string& type) const
{
    static FxRandomiserTranslator randomiser;
    static FxBaseForceAffectorTranslator baseForce;
    static FxBaseColliderTranslator baseCollider;
    static FxBoxColliderTranslator boxCollider;
    static FxAlignAffectorTranslator align;
    static FxCollisionAvoidanceAffectorTranslator collisionAvoidance;
    static FxFlockCenteringAffectorTranslator flockCentering;
    static FxForceFieldAffectorTranslator forceField;
    static FxParticleFollowerTranslator particleFollower;
    static FxPathFollowerTranslator pathFollower;
    static FxPlaneColliderTranslator planeCollider;
    static FxSphereColliderTranslator sphereCollider;
    static FxVelocityMatchingAffectorTranslator velocityMatching;
    static FxGravityAffectorTranslator gravity;
    static FxInterParticleColliderTranslator interParticleCollider;
    static FxLineAffectorTranslator line;
    static FxLinearForceAffectorTranslator linearForce;
    static FxScaleVelocityAffectorTranslator scaleVelocity;
    static FxSineForceAffectorTranslator sineForce;
    static FxJetAffectorTranslator jet;
    static FxVortexAffectorTranslator vortex;
    static FxScaleAffectorTranslator scale;
    static FxColorAffectorTranslator colour;
    static FxTextureAnimatorTranslator textureAnimator;
    static FxTextureRotatorTranslator textureRotator;
    static FxGeometryRotatorTranslator geometryRotator;
    static const std::pair<const char*, FxScriptTranslator*> translators[] = {
        {"Randomiser", &randomiser},
        {"Dummy01", &baseForce},
        {"Dummy02", &baseCollider},
        {"BoxCollider", &boxCollider},
        {"Align", &align},
        {"CollisionAvoidance", &collisionAvoidance},
        {"FlockCentering", &flockCentering},
        {"ForceField", &forceField},
        {"ParticleFollower", &particleFollower},
        {"PathFollower", &pathFollower},
        {"PlaneCollider", &planeCollider},
        {"SphereCollider", &sphereCollider},
        {"VelocityMatching", &velocityMatching},
        {"Gravity", &gravity},
        {"InterParticleCollider", &interParticleCollider},
        {"Line", &line},
        {"LinearForce", &linearForce},
        {"ScaleVelocity", &scaleVelocity},
        {"SineForce", &sineForce},
        {"Jet", &jet},
        {"Vortex", &vortex},
        {"Scale", &scale},
        {"Colour", &colour},
        {"TextureAnimator", &textureAnimator},
        {"TextureRotator", &textureRotator},
        {"GeometryRotator", &geometryRotator},
    };
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    return nullptr;
}

} // namespace kite
