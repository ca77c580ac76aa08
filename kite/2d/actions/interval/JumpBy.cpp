#include "kite/2d/actions/interval/JumpBy.h"

#include "kite/2d/Node.h"

#include <cmath>
#include <new>

namespace kite {

JumpBy::JumpBy()
    : _height(0.0f)
    , _jumps(0)
{
}

JumpBy::~JumpBy()
{
}

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps)
{
    auto* action = new (std::nothrow) JumpBy();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, position, height, jumps);
    action->autorelease();
    return action;
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    ActionInterval::initWithDuration(duration);
    if (jumps >= 0) {
        _delta = position;
        _height = height;
        _jumps = jumps;
    }
    return true;
}

JumpBy* JumpBy::clone() const
{
    return JumpBy::create(_duration, _delta, _height, _jumps);
}

JumpBy* JumpBy::reverse() const
{
    return JumpBy::create(_duration, -_delta, _height, _jumps);
}

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _previousPos = _startPosition = target->getPosition();
}

void JumpBy::update(float time)
{
    if (!_target)
        return;
    float frac = std::fmod(time * _jumps, 1.0f);
    float y = _height * 4 * frac * (1 - frac) + _delta.y * time;
    float x = _delta.x * time;

    Vec2 current = _target->getPosition();
    _startPosition += current - _previousPos;
    Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPos = position;
}

} // namespace kite
