#pragma once
// The listener id of game-controller events.

#include <string>

namespace kite {

// Game-controller events are mapped to this id; no controller listener is
// built on this platform, only the id exists.
class EventListenerController
{
public:
    static const std::string LISTENER_ID;
};

} // namespace kite
