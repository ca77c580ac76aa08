/*
 * Creates a touch batch that starts as BEGAN with its storage reserved.
 */
#include "kite/base/events/EventTouch.h"

namespace kite {

EventTouch::EventTouch()
    : Event(Type::TOUCH)
    , _eventCode(EventCode::BEGAN)
{
    _touches.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() {}

} // namespace kite
