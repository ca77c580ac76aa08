/*
 * Interpolates a float between two values and reports it, with its key, to a target that
 * implements the delegate interface. startWithTarget must run before update, because the
 * difference used there is computed at the start.
 */
#include "kite/2d/actions/interval/ActionTween.h"

#include <new>

#include "kite/2d/actions/interval/ActionTweenDelegate.h"
#include "kite/2d/Node.h"

namespace kite {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to)
{
    auto* action = new (std::nothrow) ActionTween();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, key, from, to);
    action->autorelease();
    return action;
}

ActionTween::ActionTween()
    : _from(0.0f)
    , _to(0.0f)
    , _delta(0.0f)
{
}

ActionTween::~ActionTween()
{
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to)
{
    ActionInterval::initWithDuration(duration);
    _key = key;
    _to = to;
    _from = from;
    return true;
}

// Copies the settings only; the clone's _delta stays 0 until it is started itself.
ActionTween* ActionTween::clone() const
{
    return ActionTween::create(_duration, _key, _from, _to);
}

ActionTween* ActionTween::reverse() const
{
    return ActionTween::create(_duration, _key, _to, _from);
}

void ActionTween::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionTween::update(float time)
{
    // Casts sideways from the node to its delegate base, giving null if it has none. From 10 to 20
    // at time 0.25, the value is 20 - 10 * 0.75 = 12.5.
    if (auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target))
        delegate->updateTweenAction(_to - _delta * (1.0f - time), _key);
}

} // namespace kite
