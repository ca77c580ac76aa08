/*
 * Blinks the target by switching its visibility as the progress passes through equal slices.
 * startWithTarget saves the visibility and stop puts it back, so an early stop restores it too.
 */
#include "kite/2d/actions/interval/Blink.h"

#include "kite/2d/Node.h"

#include <cmath>
#include <new>

namespace kite {

Blink::Blink()
    : _times(0)
    , _originalState(false)
{
}

Blink::~Blink()
{
}

Blink* Blink::create(float duration, int blinks)
{
    auto* action = new (std::nothrow) Blink();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, blinks);
    action->autorelease();
    return action;
}

bool Blink::initWithDuration(float duration, int blinks)
{
    ActionInterval::initWithDuration(duration);
    // A negative count is taken as 0.
    _times = blinks < 0 ? 0 : blinks;
    return true;
}

Blink* Blink::clone() const
{
    return Blink::create(_duration, _times);
}

Blink* Blink::reverse() const
{
    return Blink::create(_duration, _times);
}

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _originalState = target->isVisible();
}

void Blink::stop()
{
    if (_target)
        _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float time)
{
    // Once the action is done, the visibility is left as it is.
    if (!_target || isDone())
        return;
    // Kept out of the division below: with no blinks the target is hidden until stop.
    if (_times == 0) {
        _target->setVisible(false);
        return;
    }
    // Each slice is hidden in its first half and visible in its second. With 4 blinks a slice is
    // 0.25: time 0.3 leaves 0.05, hidden, and 0.4 leaves 0.15, visible.
    float slice = 1.0f / _times;
    float m = std::fmod(time, slice);
    _target->setVisible(m > slice / 2);
}

} // namespace kite
