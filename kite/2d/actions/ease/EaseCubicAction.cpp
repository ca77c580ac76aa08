/*
 * Reshapes an interval action's progress along a cubic curve. Control comes in through update,
 * which computes the eased value from the given time alone and hands it to the inner action. clone
 * and reverse go through create, so they return null when the inner action gives them null.
 */
#include "kite/2d/actions/ease/EaseCubicAction.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseCubicActionIn* EaseCubicActionIn::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseCubicActionIn(), action);
}

EaseCubicActionIn* EaseCubicActionIn::clone() const
{
    return create(_inner->clone());
}

// Returns the class's own type, so a caller can go on using it as an EaseCubicActionIn without a
// cast.
EaseCubicActionIn* EaseCubicActionIn::reverse() const
{
    return EaseCubicActionIn::create(_inner->reverse());
}

void EaseCubicActionIn::update(float time)
{
    _inner->update(tweenfunc::cubicEaseIn(time));
}

EaseCubicActionOut* EaseCubicActionOut::create(ActionInterval* action)
{
    // The result is autoreleased: a caller that keeps it must retain it.
    return initAndAutorelease(new (std::nothrow) EaseCubicActionOut(), action);
}

EaseCubicActionOut* EaseCubicActionOut::clone() const
{
    return create(_inner->clone());
}

EaseCubicActionOut* EaseCubicActionOut::reverse() const
{
    return EaseCubicActionOut::create(_inner->reverse());
}

void EaseCubicActionOut::update(float time)
{
    _inner->update(tweenfunc::cubicEaseOut(time));
}

EaseCubicActionInOut* EaseCubicActionInOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseCubicActionInOut(), action);
}

EaseCubicActionInOut* EaseCubicActionInOut::clone() const
{
    return create(_inner->clone());
}

EaseCubicActionInOut* EaseCubicActionInOut::reverse() const
{
    return EaseCubicActionInOut::create(_inner->reverse());
}

void EaseCubicActionInOut::update(float time)
{
    _inner->update(tweenfunc::cubicEaseInOut(time));
}

} // namespace kite
