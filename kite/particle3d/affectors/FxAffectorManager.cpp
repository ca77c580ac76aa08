/*
 * Turns an affector's script type name into a new object by searching a fixed table that pairs
 * each name with a creation function. One template supplies those functions, so a further affector
 * type needs only its include and a table row. The table is constant and the manager holds no data
 * of its own, so a lookup changes nothing and the order of calls does not matter.
 */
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

// Plain pointers to string literals and functions, so a row owns nothing and needs no cleanup.
struct FxAffectorManagerRow
{
    // The key as scripts spell it, which can differ from the class name: FxColorAffector is listed
    // as "Colour", so "Color" finds nothing.
    const char* type;
    FxAffector* (*create)();
};

// Gives every affector class the same function type. A class's own create returns a pointer to
// that class, and such a function cannot be stored directly in a row whose function returns
// FxAffector*; here the returned pointer is converted instead. The conversion needs the full class
// definition, hence the include for each affector.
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

// The manager is built on the first call and lives until the program ends, so callers may keep the
// pointer but must not delete it.
FxAffectorManager* FxAffectorManager::Instance()
{
    static FxAffectorManager manager;
    return &manager;
}

FxAffector* FxAffectorManager::createAffector(const std::string& type) const
{
    // Whole names are compared from the top of the table, so "LinearForce" passes over the "Line"
    // row and stops at its own. A null result can also come from a matching row, when the class's
    // create fails to allocate.
    for (const FxAffectorManagerRow& row : kFxAffectorManagerRows)
        if (type == row.type)
            return row.create();
    return nullptr;
}

} // namespace kite
