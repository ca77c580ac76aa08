#pragma once
// Hands an armature's events to an engine event dispatcher of its own, as
// custom events named after the event type ("complete") with the event as
// their user data, so scripts and native listeners hear them by name.

#include "app/bones/runtime/IEventDispatcher.h"

namespace kite {
class EventDispatcher;
}

namespace bones {

class KiteEventDispatcher : public IEventDispatcher
{
public:
    // Takes the engine dispatcher (the only reference to it).
    explicit KiteEventDispatcher(kite::EventDispatcher* dispatcher = nullptr);
    ~KiteEventDispatcher() override;

    // Removes every listener, disables and deletes the engine dispatcher.
    void dispose() override;
    void dispatchEvent(EventData* eventData) override;
    // Every type while the engine dispatcher exists.
    bool hasEvent(EventData::EventType eventType) const override;

    kite::EventDispatcher* eventDispatcher = nullptr;
};

} // namespace bones
