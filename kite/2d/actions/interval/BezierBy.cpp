/*
 * Moves the target along a cubic curve of offsets added to a start position. startWithTarget
 * records that position, and each update shifts it by whatever else has moved the target since the
 * last write, so that other movements are kept.
 */
#include "kite/2d/actions/interval/BezierBy.h"

#include "kite/2d/Node.h"

#include <new>

namespace kite {

namespace {

// One coordinate of a cubic Bézier curve starting at a.
float bezierAt(float a, float b, float c, float d, float t)
{
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

} // namespace

BezierBy::BezierBy()
{
}

BezierBy::~BezierBy()
{
}

BezierBy* BezierBy::create(float duration, const ktBezierConfig& config)
{
    auto* action = new (std::nothrow) BezierBy();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, config);
    action->autorelease();
    return action;
}

bool BezierBy::initWithDuration(float duration, const ktBezierConfig& config)
{
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

BezierBy* BezierBy::clone() const
{
    return BezierBy::create(_duration, _config);
}

// Measures every point from the old end and swaps the control points. With end (100, 0) and first
// control point (20, 50), the new second control point is (-80, 50).
BezierBy* BezierBy::reverse() const
{
    ktBezierConfig r;
    r.endPosition = -_config.endPosition;
    r.controlPoint_1 = _config.controlPoint_2 - _config.endPosition;
    r.controlPoint_2 = _config.controlPoint_1 - _config.endPosition;
    return BezierBy::create(_duration, r);
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // Both start equal, so the first update sees no shift unless something moves the target in
    // between.
    _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float time)
{
    if (!_target)
        return;
    float x = bezierAt(0, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, time);
    float y = bezierAt(0, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, time);

    Vec2 current = _target->getPosition();
    // If this action last wrote x = 30 and the target now stands at 35, the whole path moves by 5.
    _startPosition += current - _previousPosition;
    Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    // Must hold the position just written, or the next update would count this action's own step
    // as an outside movement.
    _previousPosition = position;
}

} // namespace kite
