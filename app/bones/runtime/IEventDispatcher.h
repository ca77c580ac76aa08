#pragma once
// Where an armature's animation events go. The runtime asks hasEvent before
// it borrows an event of a type, and calls dispatchEvent once per queued
// event; the event goes back to the pool right after the call, so the
// dispatcher must not keep the pointer.

#include "app/bones/runtime/EventData.h"

namespace bones {

class IEventDispatcher
{
public:
    virtual ~IEventDispatcher() = default;
    virtual void dispose() = 0;
    virtual void dispatchEvent(EventData* eventData) = 0;
    virtual bool hasEvent(EventData::EventType eventType) const = 0;
};

} // namespace bones
