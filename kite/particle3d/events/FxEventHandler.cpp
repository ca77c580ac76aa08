/*
 * Holds the state handlers share; the type name is not among the copied attributes.
 */
#include "kite/particle3d/events/FxEventHandler.h"

namespace kite {

FxEventHandler::FxEventHandler()
    : _parentObserver(nullptr)
{
}

FxEventHandler::~FxEventHandler() {}

void FxEventHandler::notifyRescaled(const Vec3& scale)
{
    _eventHandlerScale = scale;
}

void FxEventHandler::copyAttributesTo(FxEventHandler* eventHandler)
{
    static_cast<FxEventHandlerAttributes&>(*eventHandler) = *this;
    // FxObserver::addEventHandler later replaces this with the copy's own observer.
    eventHandler->_parentObserver = _parentObserver;
}

} // namespace kite
