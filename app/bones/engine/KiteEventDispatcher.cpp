/*
 * Passes armature events on to an engine dispatcher it owns until dispose deletes that dispatcher;
 * from then on dispatching does nothing and hasEvent answers false.
 */
#include "app/bones/engine/KiteEventDispatcher.h"

#include "kite/2d/EventDispatcher.h"

namespace bones {

KiteEventDispatcher::KiteEventDispatcher(kite::EventDispatcher* dispatcher)
    : eventDispatcher(dispatcher)
{
}

KiteEventDispatcher::~KiteEventDispatcher()
{
    dispose();
}

void KiteEventDispatcher::dispose()
{
    if (!eventDispatcher)
        return;
    eventDispatcher->removeAllEventListeners();
    eventDispatcher->setEnabled(false);
    delete eventDispatcher;
    // The null lets a second dispose, such as the destructor's after an explicit one, return at
    // once.
    eventDispatcher = nullptr;
}

void KiteEventDispatcher::dispatchEvent(EventData* eventData)
{
    if (eventDispatcher && eventData)
        eventDispatcher->dispatchCustomEvent(eventData->getStringType(), eventData);
}

bool KiteEventDispatcher::hasEvent(EventData::EventType) const
{
    return eventDispatcher != nullptr;
}

} // namespace bones
