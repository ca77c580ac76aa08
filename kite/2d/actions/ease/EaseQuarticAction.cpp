/*
 * Reshapes an interval action's progress along a quartic curve. Each class differs from the others
 * only in the tween function that its update calls, and shares creation and start and stop
 * handling with the base. A new ease has to be started on a target before its updates can move
 * anything.
 */
#include "kite/2d/actions/ease/EaseQuarticAction.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseQuarticActionIn* EaseQuarticActionIn::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseQuarticActionIn(), action);
}

EaseQuarticActionIn* EaseQuarticActionIn::clone() const
{
    return create(_inner->clone());
}

// The curve stays In, and the direction changes only through the inner action.
EaseQuarticActionIn* EaseQuarticActionIn::reverse() const
{
    return EaseQuarticActionIn::create(_inner->reverse());
}

void EaseQuarticActionIn::update(float time)
{
    _inner->update(tweenfunc::quartEaseIn(time));
}

EaseQuarticActionOut* EaseQuarticActionOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseQuarticActionOut(), action);
}

EaseQuarticActionOut* EaseQuarticActionOut::clone() const
{
    return create(_inner->clone());
}

EaseQuarticActionOut* EaseQuarticActionOut::reverse() const
{
    return EaseQuarticActionOut::create(_inner->reverse());
}

void EaseQuarticActionOut::update(float time)
{
    _inner->update(tweenfunc::quartEaseOut(time));
}

// Null for a failed allocation as well as for a null action, so callers have to test the result.
EaseQuarticActionInOut* EaseQuarticActionInOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseQuarticActionInOut(), action);
}

EaseQuarticActionInOut* EaseQuarticActionInOut::clone() const
{
    return create(_inner->clone());
}

EaseQuarticActionInOut* EaseQuarticActionInOut::reverse() const
{
    return EaseQuarticActionInOut::create(_inner->reverse());
}

void EaseQuarticActionInOut::update(float time)
{
    _inner->update(tweenfunc::quartEaseInOut(time));
}

} // namespace kite
