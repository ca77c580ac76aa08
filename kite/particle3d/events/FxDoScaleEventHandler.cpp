#include "kite/particle3d/events/FxDoScaleEventHandler.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

FxDoScaleEventHandler::FxDoScaleEventHandler()
    : _scaleFraction(0.2f)
    , _scaleType(ST_TIME_TO_LIVE)
{
    _eventHandlerType = "DoScale";
}

FxDoScaleEventHandler::~FxDoScaleEventHandler() {}

FxDoScaleEventHandler* FxDoScaleEventHandler::create()
{
    auto* handler = new (std::nothrow) FxDoScaleEventHandler();
    if (handler)
        handler->autorelease();
    return handler;
}

void FxDoScaleEventHandler::handle(FxSystemContext* /*particleSystem*/, FxParticle3D* particle, float deltaTime)
{
    if (!particle)
        return;
    const float fraction = _scaleFraction * deltaTime;
    switch (_scaleType) {
    case ST_VELOCITY:
        particle->direction += particle->direction * fraction;
        break;
    case ST_TIME_TO_LIVE:
        particle->timeToLive -= fraction * particle->timeToLive;
        break;
    default:
        break;
    }
}

void FxDoScaleEventHandler::copyAttributesTo(FxEventHandler* eventHandler)
{
    FxEventHandler::copyAttributesTo(eventHandler);
    auto* handler = static_cast<FxDoScaleEventHandler*>(eventHandler);
    handler->_scaleFraction = _scaleFraction;
    handler->_scaleType = _scaleType;
}

} // namespace kite
