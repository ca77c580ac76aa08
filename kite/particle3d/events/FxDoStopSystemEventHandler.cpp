#include "kite/particle3d/events/FxDoStopSystemEventHandler.h"

#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/FxParticleSystem3D.h"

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

void FxDoStopSystemEventHandler::handle(FxParticleSystem3D* particleSystem, FxParticle3D* /*particle*/, float /*deltaTime*/)
{
    if (!particleSystem)
        return;
    if (FxParticleSystem3D* parent = particleSystem->getParentParticleSystem())
        parent->stopParticleSystem();
}

} // namespace kite
