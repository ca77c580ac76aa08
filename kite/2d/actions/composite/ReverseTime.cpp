/*
 * Plays a held action backwards by feeding it mirrored progress. Creation clones the source, so
 * the caller's action keeps its own run state, and start and stop are passed on to the clone.
 */
#include "kite/2d/actions/composite/ReverseTime.h"

#include "kite/2d/actions/composite/ExtraAction.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/base/Macros.h"

#include <new>

namespace kite {

ReverseTime::ReverseTime()
    : _other(nullptr)
{
}

ReverseTime::~ReverseTime()
{
    KT_SAFE_RELEASE(_other);
}

ReverseTime* ReverseTime::create(FiniteTimeAction* action)
{
    // Checked here as well as in initWithAction, because the lambda below calls clone on the
    // action first.
    if (!action)
        return nullptr;
    return createAutoreleased(new (std::nothrow) ReverseTime(),
                              [&](ReverseTime* reverseTime) { return reverseTime->initWithAction(action->clone()); });
}

bool ReverseTime::initWithAction(FiniteTimeAction* action)
{
    if (!action)
        return false;
    initWithDuration(action->getDuration());
    action->retain();
    KT_SAFE_RELEASE(_other);
    _other = action;
    return true;
}

ReverseTime* ReverseTime::clone() const
{
    // create makes the copy itself, so the held action is not shared.
    return create(_other);
}

ActionInterval* ReverseTime::reverse() const
{
    FiniteTimeAction* copy = _other->clone();
    // Undoing the reversal gives back the forward action, but the return type demands an interval
    // action, hence the wrapping of other kinds.
    if (ActionInterval* interval = dynamic_cast<ActionInterval*>(copy))
        return interval;
    return Sequence::createWithTwoActions(copy, ExtraAction::create());
}

void ReverseTime::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _other->startWithTarget(target);
}

void ReverseTime::stop()
{
    _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float t)
{
    // Progress 0.25 becomes 0.75; the first update at 0 puts the inner action at its end state.
    _other->update(1.0f - t);
}

} // namespace kite
