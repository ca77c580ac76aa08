#include "kite/2d/actions/spline/CardinalSplineTo.h"

#include <cmath>
#include <new>

#include "kite/2d/Node.h"
#include "kite/2d/actions/spline/PointArray.h"

namespace kite {

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension)
{
    return createAutoreleased(new (std::nothrow) CardinalSplineTo(),
                              [&](CardinalSplineTo* action) { return action->initWithDuration(duration, points, tension); });
}

CardinalSplineTo::CardinalSplineTo()
    : _points(nullptr)
    , _deltaT(0.0f)
    , _tension(0.0f)
{
}

CardinalSplineTo::~CardinalSplineTo()
{
    KT_SAFE_RELEASE(_points);
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension)
{
    if (!points)
        return false;
    ActionInterval::initWithDuration(duration);
    points->retain();
    KT_SAFE_RELEASE(_points);
    _points = points;
    _tension = tension;
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const
{
    return _points ? CardinalSplineTo::create(_duration, _points->clone(), _tension) : nullptr;
}

CardinalSplineTo* CardinalSplineTo::reverse() const
{
    return _points ? CardinalSplineTo::create(_duration, _points->reverse(), _tension) : nullptr;
}

void CardinalSplineTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // One point is one segment that starts and ends on it: no division by 0.
    const ssize_t count = _points ? _points->count() : 0;
    _deltaT = count > 1 ? 1.0f / static_cast<float>(count - 1) : 1.0f;
    _previousPosition = target ? target->getPosition() : Vec2::ZERO;
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float time)
{
    // Eases hand on their progress unclamped: a NaN has no place on the path.
    if (!_target || !_points || _points->count() == 0 || std::isnan(time))
        return;
    const ssize_t count = _points->count();

    ssize_t p;
    float lt;
    if (time == 1.0f) {
        p = count - 1;
        lt = 1.0f;
    } else {
        // Outside 0 .. 1 the index is clamped to one segment beyond either
        // end before the float becomes an integer; the reads clamp anyway.
        const float segment = std::trunc(std::fmax(-1.0f, std::fmin(time / _deltaT, static_cast<float>(count))));
        p = static_cast<ssize_t>(segment);
        lt = (time - _deltaT * segment) / _deltaT;
    }

    const Vec2 pp0 = _points->getControlPointAtIndex(p - 1);
    const Vec2 pp1 = _points->getControlPointAtIndex(p);
    const Vec2 pp2 = _points->getControlPointAtIndex(p + 1);
    const Vec2 pp3 = _points->getControlPointAtIndex(p + 2);
    Vec2 newPos = ktCardinalSplineAt(pp0, pp1, pp2, pp3, _tension, lt);

    // Something else moved the target since the last write: that movement
    // joins the running offset, which is added in this update only.
    const Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff.x != 0.0f || diff.y != 0.0f) {
        _accumulatedDiff = _accumulatedDiff + diff;
        newPos = newPos + _accumulatedDiff;
    }
    updatePosition(newPos);
}

void CardinalSplineTo::updatePosition(Vec2& newPos)
{
    if (!_target)
        return;
    _target->setPosition(newPos);
    _previousPosition = newPos;
}

} // namespace kite
