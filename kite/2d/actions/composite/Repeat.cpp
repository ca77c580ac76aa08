#include "kite/2d/actions/composite/Repeat.h"

#include "kite/2d/actions/ActionInstant.h"

#include <cmath>
#include <new>

namespace kite {

Repeat::Repeat()
    : _times(0)
    , _total(0)
    , _nextDt(0.0f)
    , _actionInstant(false)
    , _innerAction(nullptr)
{
}

Repeat::~Repeat()
{
    KT_SAFE_RELEASE(_innerAction);
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    return createAutoreleased(new (std::nothrow) Repeat(),
                              [&](Repeat* repeat) { return repeat->initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    if (!action)
        return false;

    initWithDuration(action->getDuration() * static_cast<float>(times));
    action->retain();
    KT_SAFE_RELEASE(_innerAction);
    _innerAction = action;
    _times = times;
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    if (_actionInstant && _times > 0)
        --_times;
    _total = 0;
    return true;
}

Repeat* Repeat::clone() const
{
    // The count given at creation: an instant inner action stores one less.
    return create(_innerAction->clone(), _actionInstant ? _times + 1 : _times);
}

Repeat* Repeat::reverse() const
{
    return create(_innerAction->reverse(), _actionInstant ? _times + 1 : _times);
}

bool Repeat::isDone() const
{
    return _total == _times;
}

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    _nextDt = _innerAction->getDuration() / _duration;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop()
{
    _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t)
{
    // The share of this action's progress that one execution takes.
    const float slice = _innerAction->getDuration() / _duration;

    if (t < _nextDt) {
        _innerAction->update(fmodf(t * static_cast<float>(_times), 1.0f));
        return;
    }

    bool finishedHere = false;
    while (t > _nextDt && _total < _times) {
        _innerAction->update(1.0f);
        ++_total;
        _innerAction->stop();
        if (_total == _times) {
            // The last execution is over: restarting it would run it once
            // more below (rounding can leave the last boundary just under 1).
            finishedHere = true;
            break;
        }
        _innerAction->startWithTarget(_target);
        _nextDt = slice * static_cast<float>(_total + 1);
    }

    if (t >= 1.0f && _total < _times)
        ++_total;

    // An instant action runs only when a boundary is passed, above.
    if (_actionInstant || finishedHere)
        return;

    if (_total == _times) {
        _innerAction->update(1.0f);
        _innerAction->stop();
    } else {
        // The progress into the current execution, in the inner action's own
        // time, as the branch above computes it between boundaries.
        const float intoExecution = t - (_nextDt - slice);
        _innerAction->update(slice != 0.0f ? intoExecution / slice : intoExecution);
    }
}

} // namespace kite
