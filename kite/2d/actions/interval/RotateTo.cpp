#include "kite/2d/actions/interval/RotateTo.h"

#include "kite/2d/Node.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

// The remainder of the start below 360 degrees and the way from there to
// the destination. The difference is adjusted once only, so a destination
// more than 540 degrees away does not take the shortest way.
void reduceAngle(float& start, float& diff, float dst)
{
    start = std::fmod(start, 360.0f);
    diff = dst - start;
    if (diff > 180)
        diff -= 360;
    if (diff < -180)
        diff += 360;
}

} // namespace

RotateTo::RotateTo()
    : _is3D(false)
{
}

RotateTo::~RotateTo()
{
}

RotateTo* RotateTo::create(float duration, float dstAngle)
{
    return create(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY)
{
    auto* action = new (std::nothrow) RotateTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, dstAngleX, dstAngleY);
    action->autorelease();
    return action;
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D)
{
    auto* action = new (std::nothrow) RotateTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, dstAngle3D);
    action->autorelease();
    return action;
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY)
{
    ActionInterval::initWithDuration(duration);
    _is3D = false;
    _dstAngle.x = dstAngleX;
    _dstAngle.y = dstAngleY;
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D)
{
    ActionInterval::initWithDuration(duration);
    _is3D = true;
    _dstAngle = dstAngle3D;
    return true;
}

RotateTo* RotateTo::clone() const
{
    if (_is3D)
        return RotateTo::create(_duration, _dstAngle);
    return RotateTo::create(_duration, _dstAngle.x, _dstAngle.y);
}

RotateTo* RotateTo::reverse() const
{
    return nullptr;
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        // z keeps what it had: a 2D turn never writes it.
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
    reduceAngle(_startAngle.x, _diffAngle.x, _dstAngle.x);
    reduceAngle(_startAngle.y, _diffAngle.y, _dstAngle.y);
    reduceAngle(_startAngle.z, _diffAngle.z, _dstAngle.z);
}

void RotateTo::update(float time)
{
    if (!_target)
        return;
    if (_is3D) {
        _target->setRotation3D(_startAngle + _diffAngle * time);
    } else if (_startAngle.x == _startAngle.y && _diffAngle.x == _diffAngle.y) {
        _target->setRotation(_startAngle.x + _diffAngle.x * time);
    } else {
        _target->setRotationSkewX(_startAngle.x + _diffAngle.x * time);
        _target->setRotationSkewY(_startAngle.y + _diffAngle.y * time);
    }
}

} // namespace kite
