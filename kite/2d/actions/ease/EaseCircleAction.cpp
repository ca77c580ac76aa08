/*
 * Reshapes an interval action's progress along a circular curve, at its start, its end or both.
 * The ease keeps no parameters of its own, so the inner action is all that clone and reverse have
 * to pass to create. Neither shares the inner action with the new ease.
 */
#include "kite/2d/actions/ease/EaseCircleAction.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseCircleActionIn* EaseCircleActionIn::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseCircleActionIn(), action);
}

EaseCircleActionIn* EaseCircleActionIn::clone() const
{
    return create(_inner->clone());
}

// Only the inner action is turned round: the new ease follows the In curve from its beginning
// again, not from its end.
EaseCircleActionIn* EaseCircleActionIn::reverse() const
{
    return EaseCircleActionIn::create(_inner->reverse());
}

void EaseCircleActionIn::update(float time)
{
    _inner->update(tweenfunc::circEaseIn(time));
}

EaseCircleActionOut* EaseCircleActionOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseCircleActionOut(), action);
}

EaseCircleActionOut* EaseCircleActionOut::clone() const
{
    return create(_inner->clone());
}

EaseCircleActionOut* EaseCircleActionOut::reverse() const
{
    return EaseCircleActionOut::create(_inner->reverse());
}

void EaseCircleActionOut::update(float time)
{
    _inner->update(tweenfunc::circEaseOut(time));
}

EaseCircleActionInOut* EaseCircleActionInOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseCircleActionInOut(), action);
}

// The copy takes its duration from the cloned inner action, not from this ease.
EaseCircleActionInOut* EaseCircleActionInOut::clone() const
{
    return create(_inner->clone());
}

EaseCircleActionInOut* EaseCircleActionInOut::reverse() const
{
    return EaseCircleActionInOut::create(_inner->reverse());
}

void EaseCircleActionInOut::update(float time)
{
    _inner->update(tweenfunc::circEaseInOut(time));
}

} // namespace kite
