/*
 * Runs an interval action along a Bezier curve whose control values are set after creation. create
 * leaves them at 0, so setBezierParamer has to be called before the ease is run.
 */
#include "kite/2d/actions/ease/EaseBezierAction.h"

#include "kite/2d/actions/ease/TweenFunction.h"

namespace kite {

EaseBezierAction* EaseBezierAction::create(ActionInterval* action)
{
    return initAndAutorelease(new (std::nothrow) EaseBezierAction(), action);
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3)
{
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const
{
    // create gives the copy control values of 0, so they are carried over here.
    EaseBezierAction* ease = create(_inner->clone());
    if (ease)
        ease->setBezierParamer(_p0, _p1, _p2, _p3);
    return ease;
}

EaseBezierAction* EaseBezierAction::reverse() const
{
    EaseBezierAction* ease = create(_inner->reverse());
    // Null when the inner action has no reverse.
    if (ease)
        ease->setBezierParamer(_p3, _p2, _p1, _p0);
    return ease;
}

void EaseBezierAction::update(float time)
{
    _inner->update(tweenfunc::bezieratFunction(_p0, _p1, _p2, _p3, time));
}

} // namespace kite
