#pragma once
// Moves the target by an offset in a number of parabolic hops.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/math/Vec2.h"

namespace kite {

// Stacks with other position actions like MoveBy (see there).
class JumpBy : public ActionInterval
{
public:
    // A negative jump count leaves the offset, height and count at 0.
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    // Jumps by the opposite offset, with the same height and count.
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    ~JumpBy() override;

protected:
    JumpBy();

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    Vec2 _startPosition;
    Vec2 _delta;
    float _height;
    int _jumps;
    // The position this action wrote last.
    Vec2 _previousPos;
};

} // namespace kite
