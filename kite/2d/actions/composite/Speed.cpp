/*
 * Changes the pace of an inner interval action by scaling each time step before passing it on.
 * Completion is read from the inner action, which keeps the time, so a change of factor affects
 * only later steps. An inner action must be set before starting, stepping or cloning, as these use
 * it unchecked.
 */
#include "kite/2d/actions/composite/Speed.h"

#include "kite/2d/actions/ActionInterval.h"
#include "kite/base/Macros.h"

#include <new>

namespace kite {

Speed::Speed()
    : _speed(0.0f)
    , _innerAction(nullptr)
{
}

Speed::~Speed()
{
    KT_SAFE_RELEASE(_innerAction);
}

Speed* Speed::create(ActionInterval* action, float speed)
{
    return createAutoreleased(new (std::nothrow) Speed(),
                              [&](Speed* result) { return result->initWithAction(action, speed); });
}

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    if (!action)
        return false;
    setInnerAction(action);
    _speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action)
{
    if (action == _innerAction)
        return;
    KT_SAFE_RETAIN(action);
    KT_SAFE_RELEASE(_innerAction);
    // Only the reference is exchanged; a replacement is not started here.
    _innerAction = action;
}

Speed* Speed::clone() const
{
    return create(_innerAction->clone(), _speed);
}

Speed* Speed::reverse() const
{
    return create(_innerAction->reverse(), _speed);
}

bool Speed::isDone() const
{
    return _innerAction->isDone();
}

void Speed::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Speed::stop()
{
    _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt)
{
    // A factor of 2 turns a step of 0.1 into 0.2, so a 4 second action ends after 2 seconds.
    _innerAction->step(dt * _speed);
}

} // namespace kite
