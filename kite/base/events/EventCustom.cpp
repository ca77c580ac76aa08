/*
 * Builds a CUSTOM event with a copied name and null user data.
 */
#include "kite/base/events/EventCustom.h"

namespace kite {

EventCustom::EventCustom(const std::string& eventName)
    : Event(Type::CUSTOM)
    , _userData(nullptr)
    , _eventName(eventName)
{
}

EventCustom::~EventCustom() {}

} // namespace kite
