#pragma once
// A batch of touches in one phase.

#include "kite/base/events/Event.h"

#include <cstdint>
#include <vector>

namespace kite {

class Touch;

class EventTouch : public Event
{
public:
    // The most touches the GL view tracks at once.
    static const int MAX_TOUCHES = 15;

    enum class EventCode : int32_t
    {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    // The event code is left unset: the producer sets it before dispatching.
    EventTouch();
    ~EventTouch() override;

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    // The touches are not owned by the event.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode;
    std::vector<Touch*> _touches;
};

} // namespace kite
