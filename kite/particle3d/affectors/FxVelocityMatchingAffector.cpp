/*
 * Creates velocity matching affectors and copies their settings between instances; the
 * per-particle update has an empty body, so particles keep their motion.
 */
#include "kite/particle3d/affectors/FxVelocityMatchingAffector.h"

#include <new>

namespace kite {

FxVelocityMatchingAffector::FxVelocityMatchingAffector()
{
    _affectorType = "VelocityMatching";
}

FxVelocityMatchingAffector::~FxVelocityMatchingAffector() {}

FxVelocityMatchingAffector* FxVelocityMatchingAffector::create()
{
    auto* affector = new (std::nothrow) FxVelocityMatchingAffector();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxVelocityMatchingAffector::updateFxAffector(FxParticle3D* /*particle*/, float /*deltaTime*/) {}

void FxVelocityMatchingAffector::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    // The base settings reach whatever affector is passed; the radius is copied only when the
    // target is of this type too.
    if (auto* target = dynamic_cast<FxVelocityMatchingAffector*>(affector))
        static_cast<FxVelocityMatchingAffectorAttributes&>(*target) = *this;
}

} // namespace kite
