/*
 * Tests the emitted event flag of a particle, leaving the gating and the handler calls to
 * FxObserver.
 */
#include "kite/particle3d/events/FxOnEmissionObserver.h"

#include <new>

namespace kite {

FxOnEmissionObserver::FxOnEmissionObserver() {}

FxOnEmissionObserver::~FxOnEmissionObserver() {}

FxOnEmissionObserver* FxOnEmissionObserver::create()
{
    auto* observer = new (std::nothrow) FxOnEmissionObserver();
    if (observer)
        observer->autorelease();
    return observer;
}

bool FxOnEmissionObserver::observe(FxParticle3D* particle, float /*deltaTime*/)
{
    // The null check comes first because observe may be given no particle.
    return particle && particle->hasEventFlags(FxParticle3D::PEF_EMITTED);
}

} // namespace kite
