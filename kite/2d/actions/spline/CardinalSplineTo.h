#pragma once
// Moves the target along a cardinal spline through absolute points.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/math/Vec2.h"

namespace kite {

class PointArray;

// The tension of a Catmull-Rom spline, a cardinal spline of its own kind.
constexpr float kCatmullRomTension = 0.5f;

// The progress is split into count - 1 equal segments, one between each two
// neighbouring points. The action stacks with other movers: when something
// else moved the target since this action's last write, the summed outside
// movement is added to the spline point in that update.
//
// Without a point array (made by the constructor and never initialised) or
// with an empty one the target stays where it is; a single point holds the
// target on that point.
class CardinalSplineTo : public ActionInterval
{
public:
    // Null for a null point array.
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    // No point array and duration 0; initWithDuration makes it usable.
    CardinalSplineTo();
    ~CardinalSplineTo() override;

    // False for a null point array, leaving the action as it was; otherwise
    // holds the array (retained) and the tension.
    bool initWithDuration(float duration, PointArray* points, float tension);

    CardinalSplineTo* clone() const override;
    // The same spline through the points in reverse order.
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    // Places the target at the position and remembers it.
    virtual void updatePosition(Vec2& newPos);

    PointArray* getPoints() const { return _points; }
    float getTension() const { return _tension; }

protected:
    PointArray* _points;
    float _deltaT;
    float _tension;
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff;
};

} // namespace kite
