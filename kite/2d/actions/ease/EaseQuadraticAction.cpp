/*
 * Reshapes an interval action's progress along a quadratic curve. The inner action may itself be
 * an ease, since an ease is an interval action too: the outer curve's result is then the time that
 * the inner curve starts from. Cloning or reversing the outer ease calls the same method on the
 * inner one.
 */
#include "kite/2d/actions/ease/EaseQuadraticAction.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseQuadraticActionIn* EaseQuadraticActionIn::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseQuadraticActionIn(), action);
}

EaseQuadraticActionIn* EaseQuadraticActionIn::clone() const
{
    return create(_inner->clone());
}

// Keeps the In curve and reverses only the inner action, so reversing twice gives an
// EaseQuadraticActionIn again.
EaseQuadraticActionIn* EaseQuadraticActionIn::reverse() const
{
    return EaseQuadraticActionIn::create(_inner->reverse());
}

void EaseQuadraticActionIn::update(float time)
{
    _inner->update(tweenfunc::quadraticIn(time));
}

EaseQuadraticActionOut* EaseQuadraticActionOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseQuadraticActionOut(), action);
}

// Cloning the inner action, rather than passing _inner itself, keeps two eases from driving one
// action.
EaseQuadraticActionOut* EaseQuadraticActionOut::clone() const
{
    return create(_inner->clone());
}

EaseQuadraticActionOut* EaseQuadraticActionOut::reverse() const
{
    return EaseQuadraticActionOut::create(_inner->reverse());
}

void EaseQuadraticActionOut::update(float time)
{
    _inner->update(tweenfunc::quadraticOut(time));
}

EaseQuadraticActionInOut* EaseQuadraticActionInOut::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseQuadraticActionInOut(), action);
}

EaseQuadraticActionInOut* EaseQuadraticActionInOut::clone() const
{
    return create(_inner->clone());
}

EaseQuadraticActionInOut* EaseQuadraticActionInOut::reverse() const
{
    return EaseQuadraticActionInOut::create(_inner->reverse());
}

void EaseQuadraticActionInOut::update(float time)
{
    _inner->update(tweenfunc::quadraticInOut(time));
}

} // namespace kite
