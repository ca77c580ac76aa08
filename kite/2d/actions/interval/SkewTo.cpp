/*
 * Moves a node's two skew angles from their values at the start to fixed end angles, turning the
 * shorter way round. The differences are settled once in startWithTarget, and update only
 * interpolates with them.
 */
#include "kite/2d/actions/interval/SkewTo.h"

#include "kite/2d/Node.h"

#include <cmath>
#include <new>

namespace kite {

namespace {

float shortWay(float delta)
{
    // At most one turn is added or taken off: 270 becomes -90, but 600 only comes down to 240.
    // Exactly 180 or -180 is kept.
    if (delta > 180)
        delta -= 360;
    if (delta < -180)
        delta += 360;
    return delta;
}

} // namespace

SkewTo::SkewTo()
    : _skewX(0.0f)
    , _skewY(0.0f)
    , _startSkewX(0.0f)
    , _startSkewY(0.0f)
    , _endSkewX(0.0f)
    , _endSkewY(0.0f)
    , _deltaX(0.0f)
    , _deltaY(0.0f)
{
}

SkewTo::~SkewTo()
{
}

SkewTo* SkewTo::create(float duration, float sx, float sy)
{
    auto* action = new (std::nothrow) SkewTo();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, sx, sy);
    action->autorelease();
    return action;
}

bool SkewTo::initWithDuration(float duration, float sx, float sy)
{
    ActionInterval::initWithDuration(duration);
    _endSkewX = sx;
    _endSkewY = sy;
    return true;
}

SkewTo* SkewTo::clone() const
{
    return SkewTo::create(_duration, _endSkewX, _endSkewY);
}

SkewTo* SkewTo::reverse() const
{
    return nullptr;
}

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // X is reduced below 180 degrees, Y below 360.
    _startSkewX = std::fmod(target->getSkewX(), 180.0f);
    _deltaX = shortWay(_endSkewX - _startSkewX);
    _startSkewY = std::fmod(target->getSkewY(), 360.0f);
    // Start 170 and end -170 differ by -340, which becomes 20, so the last value written is 190, a
    // full turn from the stored end.
    _deltaY = shortWay(_endSkewY - _startSkewY);
}

void SkewTo::update(float time)
{
    if (!_target)
        return;
    _target->setSkewX(_startSkewX + _deltaX * time);
    _target->setSkewY(_startSkewY + _deltaY * time);
}

} // namespace kite
