/*
 * Looks up two things by an affector's script type name: a new affector, and the translator for
 * that type's own properties. The two tables are independent, so a name may be in one and not in
 * the other: "Jet" yields an affector but a null translator, while "Line" yields a translator but
 * a null affector. Callers must therefore check each result separately.
 */
#include "kite/particle3d/FxAffectorManager.h"

#include "kite/particle3d/FxGeometryRotator.h"
#include "kite/particle3d/FxGravityAffector.h"
#include "kite/particle3d/FxJetAffector.h"
#include "kite/particle3d/FxLinearForceAffector.h"
#include "kite/particle3d/FxParticle3DInterParticleCollider.h"
#include "kite/particle3d/FxPlaneCollider.h"
#include "kite/particle3d/FxRandomiser.h"

namespace kite {

namespace {

// Pairs a script name with the function that makes its affector. Supporting another type in
// createAffector takes one more row.
struct FxAffectorManagerRow
{
    const char* type;
    FxAffector* (*create)();
};

// Gives every create function the same signature, returning the base pointer, so that all of them
// fit in one table; a function returning a derived pointer would not convert to the row's pointer
// type.
template <typename T>
FxAffector* fxAffectorManagerMake()
{
    return T::create();
}

// Exact, case-sensitive names; the first match wins.
const FxAffectorManagerRow kFxAffectorManagerRows[] = {
    {"GeometryRotator", &fxAffectorManagerMake<FxGeometryRotator>},
    {"Gravity", &fxAffectorManagerMake<FxGravityAffector>},
    {"InterParticleCollider", &fxAffectorManagerMake<FxParticle3DInterParticleCollider>},
    {"Jet", &fxAffectorManagerMake<FxJetAffector>},
    {"LinearForce", &fxAffectorManagerMake<FxLinearForceAffector>},
    {"PlaneCollider", &fxAffectorManagerMake<FxPlaneCollider>},
    {"Randomiser", &fxAffectorManagerMake<FxRandomiser>},
};

} // namespace

// The single manager is built on the first call and stays owned here, so callers must not delete
// it.
FxAffectorManager* FxAffectorManager::Instance()
{
    static FxAffectorManager manager;
    return &manager;
}

FxAffector* FxAffectorManager::createAffector(const std::string& type) const
{
    // A linear scan that compares text, not pointers: "Gravity" matches the second row, while
    // "gravity" reaches the end and gives null.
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
#include "kite/particle3d/FxGravityAffectorTranslator.h"
#include "kite/particle3d/FxInterParticleColliderTranslator.h"
#include "kite/particle3d/FxLineAffectorTranslator.h"
#include "kite/particle3d/FxLinearForceAffectorTranslator.h"
#include "kite/particle3d/FxRandomiserTranslator.h"
#include "kite/particle3d/FxScaleVelocityAffectorTranslator.h"

#include <utility>

namespace kite {

// Returns a shared translator, not a new one: repeated calls with one name give the same object,
// which the caller must not delete. Unknown names give null.
FxScriptTranslator* FxAffectorManager::getTranslator(const std::string& type) const
{
    static FxRandomiserTranslator randomiser;
    static FxBaseForceAffectorTranslator baseForce;
    static FxBaseColliderTranslator baseCollider;
    static FxBoxColliderTranslator boxCollider;
    static FxGravityAffectorTranslator gravity;
    static FxInterParticleColliderTranslator interParticleCollider;
    static FxLineAffectorTranslator line;
    static FxLinearForceAffectorTranslator linearForce;
    static FxScaleVelocityAffectorTranslator scaleVelocity;
    // The rows hold the addresses of the statics above, which outlive every call, so the returned
    // pointers stay valid afterwards.
    static const std::pair<const char*, FxScriptTranslator*> translators[] = {
        {"Randomiser", &randomiser},
        {"Dummy01", &baseForce},
        {"Dummy02", &baseCollider},
        {"BoxCollider", &boxCollider},
        {"Gravity", &gravity},
        {"InterParticleCollider", &interParticleCollider},
        {"Line", &line},
        {"LinearForce", &linearForce},
        {"ScaleVelocity", &scaleVelocity},
    };
    for (const auto& row : translators)
        if (type == row.first)
            return row.second;
    return nullptr;
}

} // namespace kite
