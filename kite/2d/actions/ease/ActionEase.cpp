/*
 * Wraps an interval action of equal duration and forwards start, stop and progress to it. Progress
 * passes through unaltered here, so this level adds no easing curve.
 */
#include "kite/2d/actions/ease/ActionEase.h"

namespace kite {

ActionEase::ActionEase()
    : _inner(nullptr)
{
}

ActionEase::~ActionEase()
{
    if (_inner)
        _inner->release();
}

bool ActionEase::initWithAction(ActionInterval* action)
{
    if (!action)
        return false;
    initWithDuration(action->getDuration());
    action->retain();
    if (_inner)
        _inner->release();
    _inner = action;
    return true;
}

ActionEase* ActionEase::clone() const
{
    // There is no copy at this level; a Sequence holding such an action gets a null part when
    // cloned and so yields null itself.
    return nullptr;
}

ActionEase* ActionEase::reverse() const
{
    return nullptr;
}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop()
{
    _inner->stop();
    Action::stop();
}

void ActionEase::update(float time)
{
    _inner->update(time);
}

} // namespace kite
