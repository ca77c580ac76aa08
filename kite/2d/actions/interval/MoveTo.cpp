#include "kite/2d/actions/interval/MoveTo.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

MoveTo::MoveTo()
{
}

MoveTo::~MoveTo()
{
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position)
{
    auto* action = new (std::nothrow) MoveTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, position);
    action->autorelease();
    return action;
}

bool MoveTo::initWithDuration(float duration, const Vec3& position)
{
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const
{
    return MoveTo::create(_duration, _endPosition);
}

MoveTo* MoveTo::reverse() const
{
    return nullptr;
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    if (!target)
        return;
    _positionDelta = _endPosition - target->getPosition3D();
}

} // namespace kite
