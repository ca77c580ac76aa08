#pragma once
// Moves the target along a cubic Bézier path given relative to its start.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/math/Vec2.h"

namespace kite {

// The end point and the two control points of a cubic Bézier path.
typedef struct _ktBezierConfig
{
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
} ktBezierConfig;

// The path starts at the target's position; the points are offsets from it.
// Stacks with other position actions like MoveBy (see there).
class BezierBy : public ActionInterval
{
public:
    static BezierBy* create(float duration, const ktBezierConfig& config);

    BezierBy* clone() const override;
    // The same path walked backwards from its end: end -E, control points
    // C2 - E and C1 - E.
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    ~BezierBy() override;

protected:
    BezierBy();

    bool initWithDuration(float duration, const ktBezierConfig& config);

    ktBezierConfig _config;
    Vec2 _startPosition;
    // The position this action wrote last.
    Vec2 _previousPosition;
};

} // namespace kite
