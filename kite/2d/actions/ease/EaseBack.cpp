/*
 * Plays an interval action with a pull-back before its start or an overshoot past its end. Each
 * update sends the progress through a tween function and straight on to the inner action, and the
 * ease stores nothing in between. Copies and reversals are built through create, so a null inner
 * clone or reverse yields a null ease.
 */
#include "kite/2d/actions/ease/EaseBack.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseBackIn* EaseBackIn::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseBackIn(), action);
}

EaseBackIn* EaseBackIn::clone() const
{
    return create(_inner->clone());
}

// Run backwards, the pull-back at the start becomes an overshoot at the end, which is the Out
// curve.
ActionEase* EaseBackIn::reverse() const
{
    return EaseBackOut::create(_inner->reverse());
}

void EaseBackIn::update(float time)
{
    _inner->update(tweenfunc::backEaseIn(time));
}

EaseBackOut* EaseBackOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseBackOut(), action);
}

EaseBackOut* EaseBackOut::clone() const
{
    return create(_inner->clone());
}

ActionEase* EaseBackOut::reverse() const
{
    return EaseBackIn::create(_inner->reverse());
}

void EaseBackOut::update(float time)
{
    _inner->update(tweenfunc::backEaseOut(time));
}

EaseBackInOut* EaseBackInOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseBackInOut(), action);
}

EaseBackInOut* EaseBackInOut::clone() const
{
    return create(_inner->clone());
}

EaseBackInOut* EaseBackInOut::reverse() const
{
    return EaseBackInOut::create(_inner->reverse());
}

void EaseBackInOut::update(float time)
{
    _inner->update(tweenfunc::backEaseInOut(time));
}

} // namespace kite
