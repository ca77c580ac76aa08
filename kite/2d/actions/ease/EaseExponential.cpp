/*
 * Reshapes an interval action's progress along an exponential curve. create wraps the action, and
 * update feeds it eased progress while the ease itself keeps the time. In and Out are each other's
 * reverse, and InOut is its own, in each case around the reversed inner action.
 */
#include "kite/2d/actions/ease/EaseExponential.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseExponentialIn(), action);
}

EaseExponentialIn* EaseExponentialIn::clone() const
{
    return create(_inner->clone());
}

// A backward run meets the curve from its far end, so In gives way to Out. The return type is the
// common base because the result is not an EaseExponentialIn.
ActionEase* EaseExponentialIn::reverse() const
{
    return EaseExponentialOut::create(_inner->reverse());
}

void EaseExponentialIn::update(float time)
{
    _inner->update(tweenfunc::expoEaseIn(time));
}

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseExponentialOut(), action);
}

EaseExponentialOut* EaseExponentialOut::clone() const
{
    return create(_inner->clone());
}

ActionEase* EaseExponentialOut::reverse() const
{
    return EaseExponentialIn::create(_inner->reverse());
}

void EaseExponentialOut::update(float time)
{
    _inner->update(tweenfunc::expoEaseOut(time));
}

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseExponentialInOut(), action);
}

// Only the inner action is handed on, so the copy does not take over this ease's target or elapsed
// time.
EaseExponentialInOut* EaseExponentialInOut::clone() const
{
    return create(_inner->clone());
}

EaseExponentialInOut* EaseExponentialInOut::reverse() const
{
    return EaseExponentialInOut::create(_inner->reverse());
}

void EaseExponentialInOut::update(float time)
{
    _inner->update(tweenfunc::expoEaseInOut(time));
}

} // namespace kite
