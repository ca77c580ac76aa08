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
#include "kite/particle3d/FxBaseColliderTranslator.h"
#include "kite/particle3d/FxBaseForceAffectorTranslator.h"
#include "kite/particle3d/FxBoxColliderTranslator.h"
#include "kite/particle3d/FxAlignAffectorTranslator.h"
#include "kite/particle3d/FxCollisionAvoidanceAffectorTranslator.h"
#include "kite/particle3d/FxFlockCenteringAffectorTranslator.h"
#include "kite/particle3d/FxForceFieldAffectorTranslator.h"
#include "kite/particle3d/FxParticleFollowerTranslator.h"
#include "kite/particle3d/FxPathFollowerTranslator.h"
#include "kite/particle3d/FxPlaneColliderTranslator.h"
#include "kite/particle3d/FxSphereColliderTranslator.h"
#include "kite/particle3d/FxVelocityMatchingAffectorTranslator.h"
#include "kite/particle3d/FxGravityAffectorTranslator.h"
#include "kite/particle3d/FxInterParticleColliderTranslator.h"
#include "kite/particle3d/FxLineAffectorTranslator.h"
#include "kite/particle3d/FxLinearForceAffectorTranslator.h"
#include "kite/particle3d/FxRandomiserTranslator.h"
#include "kite/particle3d/FxScaleVelocityAffectorTranslator.h"
#include "kite/particle3d/FxColorAffectorTranslator.h"
#include "kite/particle3d/FxGeometryRotatorTranslator.h"
#include "kite/particle3d/FxJetAffectorTranslator.h"
#include "kite/particle3d/FxScaleAffectorTranslator.h"
#include "kite/particle3d/FxSineForceAffectorTranslator.h"
#include "kite/particle3d/FxTextureAnimatorTranslator.h"
#include "kite/particle3d/FxTextureRotatorTranslator.h"
#include "kite/particle3d/FxVortexAffectorTranslator.h"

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
