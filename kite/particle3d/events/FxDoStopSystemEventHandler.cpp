/*
 * Passes a stop request from the system an observer watches up to that system's parent. The
 * particle is ignored, so it also works for observers that fire with a null particle.
 */
#include "kite/particle3d/events/FxDoStopSystemEventHandler.h"

#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"

#include <new>

namespace kite {

FxDoStopSystemEventHandler::FxDoStopSystemEventHandler()
{
    _eventHandlerType = "DoStopSystem";
}

FxDoStopSystemEventHandler::~FxDoStopSystemEventHandler() {}

FxDoStopSystemEventHandler* FxDoStopSystemEventHandler::create()
{
    auto* handler = new (std::nothrow) FxDoStopSystemEventHandler();
    if (handler)
        handler->autorelease();
    return handler;
}

void FxDoStopSystemEventHandler::handle(FxSystemContext* particleSystem, FxParticle3D* /*particle*/, float /*deltaTime*/)
{
    if (!particleSystem)
        return;
    // The stop goes to the parent, not to the system passed in.
    if (FxSystemContext* parent = particleSystem->getParentParticleSystem())
        parent->stopParticleSystem();
}

} // namespace kite
