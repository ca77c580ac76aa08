/*
 * Bends the progress of an inner interval action along a sine curve: update maps the time through
 * a tween function and hands the result to _inner. clone and reverse wrap a clone or a reverse of
 * _inner in a new ease.
 */
#include "kite/2d/actions/ease/EaseSine.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseSineIn* EaseSineIn::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseSineIn(), action);
}

EaseSineIn* EaseSineIn::clone() const
{
    return create(_inner->clone());
}

// In reverses into Out because sineEaseOut(t) equals 1 - sineEaseIn(1 - t), which retraces the
// same motion backwards. An inner reverse that is null makes the result null.
ActionEase* EaseSineIn::reverse() const
{
    return EaseSineOut::create(_inner->reverse());
}

void EaseSineIn::update(float time)
{
    _inner->update(tweenfunc::sineEaseIn(time));
}

EaseSineOut* EaseSineOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseSineOut(), action);
}

EaseSineOut* EaseSineOut::clone() const
{
    return create(_inner->clone());
}

ActionEase* EaseSineOut::reverse() const
{
    return EaseSineIn::create(_inner->reverse());
}

void EaseSineOut::update(float time)
{
    _inner->update(tweenfunc::sineEaseOut(time));
}

EaseSineInOut* EaseSineInOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseSineInOut(), action);
}

EaseSineInOut* EaseSineInOut::clone() const
{
    return create(_inner->clone());
}

// Stays In-out, since this curve is its own mirror image about t = 0.5.
EaseSineInOut* EaseSineInOut::reverse() const
{
    return EaseSineInOut::create(_inner->reverse());
}

void EaseSineInOut::update(float time)
{
    _inner->update(tweenfunc::sineEaseInOut(time));
}

} // namespace kite
