#include "kite/2d/actions/interval/MoveBy.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

MoveBy::MoveBy()
{
}

MoveBy::~MoveBy()
{
}

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition)
{
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition)
{
    auto* action = new (std::nothrow) MoveBy();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, deltaPosition);
    action->autorelease();
    return action;
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition)
{
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const
{
    return MoveBy::create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    return MoveBy::create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _previousPosition = _startPosition = target->getPosition3D();
}

void MoveBy::update(float time)
{
    if (!_target)
        return;
    Vec3 current = _target->getPosition3D();
    _startPosition += current - _previousPosition;
    Vec3 position = _startPosition + _positionDelta * time;
    _target->setPosition3D(position);
    _previousPosition = position;
}

} // namespace kite
