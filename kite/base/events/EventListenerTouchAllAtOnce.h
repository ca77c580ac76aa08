#pragma once
// Touch listener that gets the touches of an event together.

#include "kite/base/events/EventListener.h"

#include <functional>
#include <string>
#include <vector>

namespace kite {

class Touch;

class EventListenerTouchAllAtOnce : public EventListener
{
public:
    static const std::string LISTENER_ID;

    typedef std::function<void(const std::vector<Touch*>&, Event*)> ktTouchesCallback;

    static EventListenerTouchAllAtOnce* create();

    ~EventListenerTouchAllAtOnce() override;

    EventListenerTouchAllAtOnce* clone() override;
    // True when at least one of the four callbacks is set.
    bool checkAvailable() override;

    // Given the touches of the event that no one-by-one listener swallowed.
    ktTouchesCallback onTouchesBegan;
    ktTouchesCallback onTouchesMoved;
    ktTouchesCallback onTouchesEnded;
    ktTouchesCallback onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    bool init();
};

} // namespace kite
