/*
 * Accumulates frame deltas into elapsed time and hands `update` the clamped share of the duration.
 */
#include "kite/2d/actions/ActionInterval.h"

namespace kite {

ActionInterval::ActionInterval()
    : _elapsed(0.0f)
    , _firstTick(true)
{
}

ActionInterval::~ActionInterval()
{
}

bool ActionInterval::initWithDuration(float d)
{
    // Only an exact 0 is replaced; a negative duration is kept and counts as done at once.
    _duration = d == 0.0f ? MIN_DURATION : d;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

void ActionInterval::setAmplitudeRate(float)
{
}

float ActionInterval::getAmplitudeRate()
{
    return 0.0f;
}

bool ActionInterval::isDone() const
{
    return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt)
{
    if (_firstTick) {
        _firstTick = false;
        // With a duration of 1 and deltas of 0.5, the steps give progress 0, 0.5 and 1.
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }

    // The divisor is floored again because `setDuration` can store 0 after initialisation.
    float progress = _elapsed / (_duration > MIN_DURATION ? _duration : MIN_DURATION);
    // Written so that NaN falls to 1: only a progress that is plainly below 1
    // is kept.
    if (!(progress < 1.0f)) {
        progress = 1.0f;
    } else if (!(progress > 0.0f)) {
        progress = 0.0f;
    }
    update(progress);
}

} // namespace kite
