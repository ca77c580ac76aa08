/*
 * Redirects an action to a fixed node while its timing comes from wherever this wrapper is placed.
 * The wrapper itself starts on the node it is given, but the inner action starts on the forced
 * target, and progress is passed through unchanged.
 */
#include "kite/2d/actions/composite/TargetedAction.h"

#include "kite/2d/Node.h"
#include "kite/base/Macros.h"

#include <new>

namespace kite {

TargetedAction::TargetedAction()
    : _action(nullptr)
    , _forcedTarget(nullptr)
{
}

TargetedAction::~TargetedAction()
{
    KT_SAFE_RELEASE(_forcedTarget);
    KT_SAFE_RELEASE(_action);
}

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    return createAutoreleased(new (std::nothrow) TargetedAction(),
                              [&](TargetedAction* targeted) { return targeted->initWithTarget(target, action); });
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    // Both are checked before any member changes, so a refused call leaves the earlier state
    // intact.
    if (!target || !action)
        return false;
    initWithDuration(action->getDuration());
    setForcedTarget(target);
    action->retain();
    KT_SAFE_RELEASE(_action);
    _action = action;
    return true;
}

void TargetedAction::setForcedTarget(Node* forcedTarget)
{
    if (forcedTarget == _forcedTarget)
        return;
    KT_SAFE_RETAIN(forcedTarget);
    KT_SAFE_RELEASE(_forcedTarget);
    // Read when the inner action starts, so a change during a run takes effect only at the next
    // start.
    _forcedTarget = forcedTarget;
}

TargetedAction* TargetedAction::clone() const
{
    // The copy gets its own inner action but drives the same node.
    return create(_forcedTarget, _action->clone());
}

TargetedAction* TargetedAction::reverse() const
{
    return create(_forcedTarget, _action->reverse());
}

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop()
{
    _action->stop();
}

void TargetedAction::update(float t)
{
    _action->update(t);
}

} // namespace kite
