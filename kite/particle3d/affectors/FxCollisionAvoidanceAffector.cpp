/*
 * Creates the affector under its type name and copies its radius setting; the per-particle update
 * is empty.
 */
#include "kite/particle3d/affectors/FxCollisionAvoidanceAffector.h"

#include <new>

namespace kite {

FxCollisionAvoidanceAffector::FxCollisionAvoidanceAffector()
{
    _affectorType = "CollisionAvoidance";
}

FxCollisionAvoidanceAffector::~FxCollisionAvoidanceAffector() {}

FxCollisionAvoidanceAffector* FxCollisionAvoidanceAffector::create()
{
    auto* affector = new (std::nothrow) FxCollisionAvoidanceAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxCollisionAvoidanceAffector::updateFxAffector(FxParticle3D* /*particle*/, float /*deltaTime*/) {}

void FxCollisionAvoidanceAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    // A target of another type gets the base attributes only. The cast to the attributes struct
    // limits the assignment to the script settings.
    if (auto* target = dynamic_cast<FxCollisionAvoidanceAffector*>(affector))
        static_cast<FxCollisionAvoidanceAffectorAttributes&>(*target) = *this;
}

} // namespace kite
