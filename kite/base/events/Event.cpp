/*
 * Gives an event its starting state: the given kind, not stopped, no target.
 */
#include "kite/base/events/Event.h"

namespace kite {

Event::Event(Type type)
    : _type(type)
    , _isStopped(false)
    , _currentTarget(nullptr)
{
}

Event::~Event() {}

} // namespace kite
