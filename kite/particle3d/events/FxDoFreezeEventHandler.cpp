/*
 * Marks the observed particle as frozen. The handler sets the flag and never clears it, so a
 * repeated event has no further effect, and an event without a particle is ignored.
 */
#include "kite/particle3d/events/FxDoFreezeEventHandler.h"

#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

FxDoFreezeEventHandler::FxDoFreezeEventHandler()
{
    _eventHandlerType = "DoFreeze";
}

FxDoFreezeEventHandler::~FxDoFreezeEventHandler() {}

FxDoFreezeEventHandler* FxDoFreezeEventHandler::create()
{
    auto* handler = new (std::nothrow) FxDoFreezeEventHandler();
    if (handler)
        handler->autorelease();
    return handler;
}

void FxDoFreezeEventHandler::handle(FxSystemContext* /*particleSystem*/, FxParticle3D* particle, float /*deltaTime*/)
{
    if (particle)
        particle->frozen = true;
}

} // namespace kite
