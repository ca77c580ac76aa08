/*
 * Sets a listener's starting state and stores the kind, id and generic callback given to init.
 */
#include "kite/base/events/EventListener.h"

namespace kite {

EventListener::EventListener()
    : _type(Type::CUSTOM)
    , _isRegistered(false)
    , _fixedPriority(0)
    , _node(nullptr)
    , _paused(true)
    , _isEnabled(true)
{
}

EventListener::~EventListener() {}

bool EventListener::init(Type t, const ListenerID& listenerID, const std::function<void(Event*)>& callback)
{
    _onEvent = callback;
    _type = t;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

// Pure virtual in the class, yet defined so that subclasses can call it by its qualified name.
bool EventListener::checkAvailable()
{
    return _onEvent != nullptr;
}

} // namespace kite
