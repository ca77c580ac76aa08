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
    {"GeometryRotator", &fxAffectorManagerMake<FxGeometryRotator>},
    {"Gravity", &fxAffectorManagerMake<FxGravityAffector>},
    {"InterParticleCollider", &fxAffectorManagerMake<FxParticle3DInterParticleCollider>},
    {"Jet", &fxAffectorManagerMake<FxJetAffector>},
    {"LinearForce", &fxAffectorManagerMake<FxLinearForceAffector>},
    {"PlaneCollider", &fxAffectorManagerMake<FxPlaneCollider>},
    {"Randomiser", &fxAffectorManagerMake<FxRandomiser>},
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
