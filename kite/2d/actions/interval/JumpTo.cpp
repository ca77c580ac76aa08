#include "kite/2d/actions/interval/JumpTo.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

JumpTo::JumpTo()
{
}

JumpTo::~JumpTo()
{
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    auto* action = new (std::nothrow) JumpTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, position, height, jumps);
    action->autorelease();
    return action;
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    ActionInterval::initWithDuration(duration);
    if (jumps >= 0) {
        _endPosition = position;
        _height = height;
        _jumps = jumps;
    }
    return true;
}

JumpTo* JumpTo::clone() const
{
    return JumpTo::create(_duration, _endPosition, _height, _jumps);
}

JumpTo* JumpTo::reverse() const
{
    return nullptr;
}

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    if (!target)
        return;
    _delta = _endPosition - _startPosition;
}

} // namespace kite
