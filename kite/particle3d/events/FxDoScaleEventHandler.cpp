/*
 * Changes a particle by a fraction per second when the owning observer fires, acting on either its
 * direction vector or its remaining time to live.
 */
#include "kite/particle3d/events/FxDoScaleEventHandler.h"

#include "kite/particle3d/core/FxParticle3D.h"

#include <new>

namespace kite {

FxDoScaleEventHandler::FxDoScaleEventHandler()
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
    // With scaleFraction 0.2 and deltaTime 0.5 the fraction is 0.1.
    const float fraction = _attributes.scaleFraction * deltaTime;
    switch (_attributes.scaleType) {
    case ST_VELOCITY:
        particle->direction += particle->direction * fraction;
        break;
    case ST_TIME_TO_LIVE:
        // The sign is opposite to the velocity case: a positive fraction shortens life, so 10
        // becomes 9 at fraction 0.1, while a direction would grow by a tenth.
        particle->timeToLive -= fraction * particle->timeToLive;
        break;
    default:
        break;
    }
}

void FxDoScaleEventHandler::copyAttributesTo(FxEventHandler* eventHandler)
{
    FxEventHandler::copyAttributesTo(eventHandler);
    // The cast is unchecked, so the target must be a DoScale handler.
    static_cast<FxDoScaleEventHandler*>(eventHandler)->_attributes = _attributes;
}

} // namespace kite
