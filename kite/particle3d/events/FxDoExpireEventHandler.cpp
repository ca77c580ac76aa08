/*
 * Expires the observed particle by setting its remaining time to zero; the handler itself removes
 * nothing, so the particle stays valid for whatever else runs in the same event.
 */
#include "kite/particle3d/events/FxDoExpireEventHandler.h"

#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

FxDoExpireEventHandler::FxDoExpireEventHandler()
{
    _eventHandlerType = "DoExpire";
}

FxDoExpireEventHandler::~FxDoExpireEventHandler() {}

FxDoExpireEventHandler* FxDoExpireEventHandler::create()
{
    auto* handler = new (std::nothrow) FxDoExpireEventHandler();
    if (handler)
        handler->autorelease();
    return handler;
}

void FxDoExpireEventHandler::handle(FxSystemContext* /*particleSystem*/, FxParticle3D* particle, float /*deltaTime*/)
{
    if (particle)
        particle->timeToLive = 0.f;
}

} // namespace kite
