#pragma once
// Jumps the target to an absolute position.

#include "kite/2d/actions/interval/JumpBy.h"

namespace kite {

// A jump whose offset is taken at start as the end position minus the
// target's position.
class JumpTo : public JumpBy
{
public:
    // A negative jump count leaves the end position, height and count at 0.
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    // Null: an absolute jump has no opposite.
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

    ~JumpTo() override;

protected:
    JumpTo();

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    Vec2 _endPosition;
};

} // namespace kite
