#include "kite/2d/actions/interval/RotateBy.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

RotateBy::RotateBy()
    : _is3D(false)
{
}

RotateBy::~RotateBy()
{
}

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY)
{
    auto* action = new (std::nothrow) RotateBy();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, deltaAngleX, deltaAngleY);
    action->autorelease();
    return action;
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D)
{
    auto* action = new (std::nothrow) RotateBy();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, deltaAngle3D);
    action->autorelease();
    return action;
}

bool RotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY)
{
    ActionInterval::initWithDuration(duration);
    _is3D = false;
    _deltaAngle.x = deltaAngleX;
    _deltaAngle.y = deltaAngleY;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D)
{
    ActionInterval::initWithDuration(duration);
    _is3D = true;
    _deltaAngle = deltaAngle3D;
    return true;
}

RotateBy* RotateBy::clone() const
{
    if (_is3D)
        return RotateBy::create(_duration, _deltaAngle);
    return RotateBy::create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const
{
    if (_is3D)
        return RotateBy::create(_duration, -_deltaAngle);
    return RotateBy::create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
}

void RotateBy::update(float time)
{
    if (!_target)
        return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _deltaAngle * time);
    } else if (_startAngle.x == _startAngle.y && _deltaAngle.x == _deltaAngle.y) {
        _target->setRotation(_startAngle.x + _deltaAngle.x * time);
    } else {
        _target->setRotationSkewX(_startAngle.x + _deltaAngle.x * time);
        _target->setRotationSkewY(_startAngle.y + _deltaAngle.y * time);
    }
}

} // namespace kite
