/*
 * Runs the inherited spline on relative points and adds the node's start position only when a
 * position is written. The reverse path is built by turning positions into steps, reversing the
 * steps and summing them up again with opposite sign.
 */
#include "kite/2d/actions/spline/CardinalSplineBy.h"

#include <new>

#include "kite/2d/Node.h"
#include "kite/2d/actions/spline/PointArray.h"

namespace kite {

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension)
{
    return createAutoreleased(new (std::nothrow) CardinalSplineBy(),
                              [&](CardinalSplineBy* action) { return action->initWithDuration(duration, points, tension); });
}

CardinalSplineBy::CardinalSplineBy()
{
}

CardinalSplineBy* CardinalSplineBy::clone() const
{
    return _points ? CardinalSplineBy::create(_duration, _points->clone(), _tension) : nullptr;
}

PointArray* CardinalSplineBy::reversedRelativePoints() const
{
    if (!_points)
        return nullptr;
    PointArray* copy = _points->clone();
    if (!copy || copy->count() == 0)
        return copy;
    const ssize_t count = copy->count();

    // Positions to differences between neighbours.
    Vec2 previous = copy->getControlPointAtIndex(0);
    // The position is kept in previous because its slot is overwritten with a step. Points (0, 0),
    // (10, 0), (10, 5) become (0, 0), (10, 0), (0, 5); index 0 is left as it was.
    for (ssize_t i = 1; i < count; ++i) {
        const Vec2 current = copy->getControlPointAtIndex(i);
        copy->replaceControlPoint(current - previous, i);
        previous = current;
    }

    PointArray* reversed = copy->reverse();
    if (!reversed)
        return nullptr;

    // The path now starts where the original ended: its first point is the
    // negated sum that was the last position.
    Vec2 position = -reversed->getControlPointAtIndex(count - 1);
    // The last slot holds the original first point, which moves to the front negated. The example
    // is now (0, 0), (0, 5), (10, 0).
    reversed->removeControlPointAtIndex(count - 1);
    reversed->insertControlPoint(position, 0);

    // Differences back to positions, each step walked the other way.
    for (ssize_t i = 1; i < count; ++i) {
        // The example ends as (0, 0), (0, -5), (-10, -5): the same corners seen from the old end
        // (10, 5).
        position = position - reversed->getControlPointAtIndex(i);
        reversed->replaceControlPoint(position, i);
    }
    return reversed;
}

CardinalSplineBy* CardinalSplineBy::reverse() const
{
    PointArray* points = reversedRelativePoints();
    return points ? CardinalSplineBy::create(_duration, points, _tension) : nullptr;
}

void CardinalSplineBy::startWithTarget(Node* target)
{
    CardinalSplineTo::startWithTarget(target);
    _startPosition = target ? target->getPosition() : Vec2::ZERO;
}

void CardinalSplineBy::updatePosition(Vec2& newPos)
{
    if (!_target)
        return;
    const Vec2 position = newPos + _startPosition;
    _target->setPosition(position);
    // The absolute position is remembered, since the inherited update compares it with the node's
    // position. Storing newPos would make the start offset look like outside movement.
    _previousPosition = position;
}

} // namespace kite
