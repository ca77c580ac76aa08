/*
 * Plays an interval action with a damped swing whose period is held by the shared base class. The
 * period is set through create or setPeriod, is read afresh on each update, and goes along with
 * every clone and reverse. In and Out reverse into each other, and InOut into itself.
 */
#include "kite/2d/actions/ease/EaseElastic.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    // The base refuses a null action, and the period is then left as it was.
    if (!ActionEase::initWithAction(action))
        return false;
    _period = period;
    return true;
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action)
{
    // Goes through the two-argument form, so both share one path of allocation and failure.
    return create(action, DEFAULT_PERIOD);
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period)
{
    return initAndAutorelease(new (std::nothrow) EaseElasticIn(), action, period);
}

EaseElasticIn* EaseElasticIn::clone() const
{
    // Passes the present period, so a change made by setPeriod after creation reaches the copy;
    // the one-argument create would put it back to 0.3.
    return create(_inner->clone(), _period);
}

ActionEase* EaseElasticIn::reverse() const
{
    return EaseElasticOut::create(_inner->reverse(), _period);
}

void EaseElasticIn::update(float time)
{
    _inner->update(tweenfunc::elasticEaseIn(time, _period));
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action)
{
    return create(action, DEFAULT_PERIOD);
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period)
{
    return initAndAutorelease(new (std::nothrow) EaseElasticOut(), action, period);
}

EaseElasticOut* EaseElasticOut::clone() const
{
    return create(_inner->clone(), _period);
}

// The swing around the end becomes one around the start, with the same period.
ActionEase* EaseElasticOut::reverse() const
{
    return EaseElasticIn::create(_inner->reverse(), _period);
}

void EaseElasticOut::update(float time)
{
    _inner->update(tweenfunc::elasticEaseOut(time, _period));
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action)
{
    return create(action, DEFAULT_PERIOD);
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period)
{
    return initAndAutorelease(new (std::nothrow) EaseElasticInOut(), action, period);
}

EaseElasticInOut* EaseElasticInOut::clone() const
{
    return create(_inner->clone(), _period);
}

EaseElasticInOut* EaseElasticInOut::reverse() const
{
    return create(_inner->reverse(), _period);
}

void EaseElasticInOut::update(float time)
{
    _inner->update(tweenfunc::elasticEaseInOut(time, _period));
}

} // namespace kite
