/*
 * Builds an ACCELERATION event holding a copy of the caller's sample.
 */
#include "kite/base/events/EventAcceleration.h"

namespace kite {

EventAcceleration::EventAcceleration(const Acceleration& acc)
    : Event(Type::ACCELERATION)
    , _acc(acc)
{
}

EventAcceleration::~EventAcceleration() {}

} // namespace kite
