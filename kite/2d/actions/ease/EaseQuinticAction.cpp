/*
 * Reshapes an interval action's progress along a quintic curve. The base steps the ease and calls
 * update, which passes the curve's value to the inner action. The ease retains that action from
 * create onwards, and clone and reverse leave it in place while they build a second ease around a
 * new one.
 */
#include "kite/2d/actions/ease/EaseQuinticAction.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseQuinticActionIn* EaseQuinticActionIn::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseQuinticActionIn(), action);
}

EaseQuinticActionIn* EaseQuinticActionIn::clone() const
{
    return create(_inner->clone());
}

// An inner action without a reverse makes create receive null, and the result is then null too.
EaseQuinticActionIn* EaseQuinticActionIn::reverse() const
{
    return EaseQuinticActionIn::create(_inner->reverse());
}

void EaseQuinticActionIn::update(float time)
{
    _inner->update(tweenfunc::quintEaseIn(time));
}

EaseQuinticActionOut* EaseQuinticActionOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseQuinticActionOut(), action);
}

EaseQuinticActionOut* EaseQuinticActionOut::clone() const
{
    return create(_inner->clone());
}

EaseQuinticActionOut* EaseQuinticActionOut::reverse() const
{
    return EaseQuinticActionOut::create(_inner->reverse());
}

void EaseQuinticActionOut::update(float time)
{
    _inner->update(tweenfunc::quintEaseOut(time));
}

EaseQuinticActionInOut* EaseQuinticActionInOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseQuinticActionInOut(), action);
}

EaseQuinticActionInOut* EaseQuinticActionInOut::clone() const
{
    return create(_inner->clone());
}

// The same class serves both directions, as for the In and Out eases here.
EaseQuinticActionInOut* EaseQuinticActionInOut::reverse() const
{
    return EaseQuinticActionInOut::create(_inner->reverse());
}

void EaseQuinticActionInOut::update(float time)
{
    _inner->update(tweenfunc::quintEaseInOut(time));
}

} // namespace kite
