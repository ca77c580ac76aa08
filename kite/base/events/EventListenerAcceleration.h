#pragma once
// Listener for accelerometer samples.

#include "kite/base/events/EventListener.h"

#include <functional>
#include <string>

namespace kite {

class Acceleration;

class EventListenerAcceleration : public EventListener
{
public:
    static const std::string LISTENER_ID;

    // The callback must be set: it is called without a test.
    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    ~EventListenerAcceleration() override;

    EventListenerAcceleration* clone() override;
    // Always true.
    bool checkAvailable() override;

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;

protected:
    EventListenerAcceleration();
    bool init(const std::function<void(Acceleration*, Event*)>& callback);
};

} // namespace kite
