#pragma once
// Moves the target along a cardinal spline through points given relative to
// where the target stood when the action started.

#include "kite/2d/actions/spline/CardinalSplineTo.h"

namespace kite {

class CardinalSplineBy : public CardinalSplineTo
{
public:
    // Null for a null point array.
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy();

    CardinalSplineBy* clone() const override;
    // The same path walked backwards from its end, relative to the end.
    CardinalSplineBy* reverse() const override;
    // Also remembers the target's position as the start position.
    void startWithTarget(Node* target) override;
    // Places the target at the start position plus newPos.
    void updatePosition(Vec2& newPos) override;

protected:
    // The points of the reverse path: differences reversed and summed from
    // the negated last offset. Shared with CatmullRomBy.
    PointArray* reversedRelativePoints() const;

    Vec2 _startPosition;
};

} // namespace kite
