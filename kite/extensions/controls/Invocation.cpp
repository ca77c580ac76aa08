/*
 * Binds a target, a member function and one event, so that the call can be made later with only
 * the sender supplied.
 */
#include "kite/extensions/controls/Invocation.h"

#include <new>

namespace kite {
namespace extension {

Invocation* Invocation::create(Ref* target, ControlAction action, ControlEventType event)
{
    auto* invocation = new (std::nothrow) Invocation(target, action, event);
    if (invocation)
        invocation->autorelease();
    return invocation;
}

Invocation::Invocation(Ref* target, ControlAction action, ControlEventType event)
    : _action(action)
    , _target(target)
    , _controlEvent(event)
{
}

void Invocation::invoke(Ref* sender)
{
    // The constructor accepts null for either, so both are tested before the call.
    if (_target && _action)
        (_target->*_action)(sender, _controlEvent);
}

} // namespace extension
} // namespace kite
