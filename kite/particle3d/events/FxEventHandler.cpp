#include "kite/particle3d/events/FxEventHandler.h"

namespace kite {

FxEventHandler::FxEventHandler()
    : _parentObserver(nullptr)
    , _eventHandlerScale(1.f, 1.f, 1.f)
{
}

FxEventHandler::~FxEventHandler() {}

void FxEventHandler::notifyRescaled(const Vec3& scale)
{
    _eventHandlerScale = scale;
}

void FxEventHandler::copyAttributesTo(FxEventHandler* eventHandler)
{
    eventHandler->_name = _name;
    eventHandler->_parentObserver = _parentObserver;
    eventHandler->_eventHandlerScale = _eventHandlerScale;
}

} // namespace kite
