/*
 * Drives an inner interval action by stepping it directly and, in the same step that finds it
 * finished, starts it again on the same target. The timing rests on the inner action's elapsed
 * time and duration, not on this action's own clock.
 */
#include "kite/2d/actions/composite/RepeatForever.h"

#include <cmath>
#include <new>

namespace kite {

RepeatForever::RepeatForever()
    : _innerAction(nullptr)
{
}

RepeatForever::~RepeatForever()
{
    KT_SAFE_RELEASE(_innerAction);
}

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return createAutoreleased(new (std::nothrow) RepeatForever(),
                              [&](RepeatForever* repeat) { return repeat->initWithAction(action); });
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (!action)
        return false;
    // Retained before the old one is released, so passing the action already held cannot free it.
    action->retain();
    KT_SAFE_RELEASE(_innerAction);
    _innerAction = action;
    return true;
}

RepeatForever* RepeatForever::clone() const
{
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const
{
    return create(_innerAction->reverse());
}

bool RepeatForever::isDone() const
{
    return false;
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt)
{
    _innerAction->step(dt);
    if (!_innerAction->isDone())
        return;

    const float duration = _innerAction->getDuration();
    // With a duration of 2, an elapsed time of 2.5 carries 0.5 into the next run. After a long
    // frame, 7 leaves 5, which fmodf cuts to 1: the whole runs in between are not played.
    float overshoot = _innerAction->getElapsed() - duration;
    if (overshoot > duration)
        overshoot = fmodf(overshoot, duration);
    _innerAction->startWithTarget(_target);
    // The zero step uses up the first tick, so the overshoot counts in full.
    _innerAction->step(0.0f);
    _innerAction->step(overshoot);
}

} // namespace kite
