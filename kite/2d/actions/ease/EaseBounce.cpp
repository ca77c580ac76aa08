/*
 * Plays an interval action so that its target bounces at one end or both. create builds the ease,
 * and update then passes the curve's value to the inner action in place of the plain progress. In
 * and Out reverse into each other, while InOut keeps its class.
 */
#include "kite/2d/actions/ease/EaseBounce.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseBounceIn* EaseBounceIn::create(ActionInterval* action)
{
    // The nothrow form gives null when memory runs out, which initAndAutorelease tests before it
    // initialises the ease.
    return initAndAutorelease(new (std::nothrow) EaseBounceIn(), action);
}

EaseBounceIn* EaseBounceIn::clone() const
{
    return create(_inner->clone());
}

ActionEase* EaseBounceIn::reverse() const
{
    return EaseBounceOut::create(_inner->reverse());
}

void EaseBounceIn::update(float time)
{
    _inner->update(tweenfunc::bounceEaseIn(time));
}

EaseBounceOut* EaseBounceOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseBounceOut(), action);
}

EaseBounceOut* EaseBounceOut::clone() const
{
    return create(_inner->clone());
}

// The bounce at the end lies at the start of the backward run, hence EaseBounceIn.
ActionEase* EaseBounceOut::reverse() const
{
    return EaseBounceIn::create(_inner->reverse());
}

void EaseBounceOut::update(float time)
{
    _inner->update(tweenfunc::bounceEaseOut(time));
}

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseBounceInOut(), action);
}

EaseBounceInOut* EaseBounceInOut::clone() const
{
    return create(_inner->clone());
}

EaseBounceInOut* EaseBounceInOut::reverse() const
{
    return EaseBounceInOut::create(_inner->reverse());
}

void EaseBounceInOut::update(float time)
{
    _inner->update(tweenfunc::bounceEaseInOut(time));
}

} // namespace kite
