/*
 * Plays an interval action along a power curve whose exponent comes from a stored rate. create
 * passes the rate to initWithAction, and update reads it on each call, so setRate takes effect
 * even during a run.
 */
#include "kite/2d/actions/ease/EaseRateAction.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    if (!ActionEase::initWithAction(action))
        return false;
    _rate = rate;
    return true;
}

EaseIn* EaseIn::create(ActionInterval* action, float rate)
{
    return initAndAutorelease(new (std::nothrow) EaseIn(), action, rate);
}

EaseIn* EaseIn::clone() const
{
    return create(_inner->clone(), _rate);
}

// The rate must not be 0 here, as it is the divisor. A rate of 2 becomes 0.5, and reversing again
// brings back 2.
EaseIn* EaseIn::reverse() const
{
    return create(_inner->reverse(), 1.0f / _rate);
}

void EaseIn::update(float time)
{
    _inner->update(tweenfunc::easeIn(time, _rate));
}

EaseOut* EaseOut::create(ActionInterval* action, float rate)
{
    return initAndAutorelease(new (std::nothrow) EaseOut(), action, rate);
}

EaseOut* EaseOut::clone() const
{
    return create(_inner->clone(), _rate);
}

EaseOut* EaseOut::reverse() const
{
    return create(_inner->reverse(), 1.0f / _rate);
}

// With a rate of 2, a time of 0.25 gives the progress 0.5.
void EaseOut::update(float time)
{
    _inner->update(tweenfunc::easeOut(time, _rate));
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate)
{
    return initAndAutorelease(new (std::nothrow) EaseInOut(), action, rate);
}

EaseInOut* EaseInOut::clone() const
{
    return create(_inner->clone(), _rate);
}

// The rate is passed on as it is, not inverted.
EaseInOut* EaseInOut::reverse() const
{
    return create(_inner->reverse(), _rate);
}

void EaseInOut::update(float time)
{
    _inner->update(tweenfunc::easeInOut(time, _rate));
}

} // namespace kite
