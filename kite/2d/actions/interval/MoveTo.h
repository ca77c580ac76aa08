#pragma once
// Moves the target to an absolute position over the duration.

#include "kite/2d/actions/interval/MoveBy.h"

namespace kite {

// A move whose offset is taken at start as the end position minus the
// target's position. It stacks like MoveBy, so it ends at its end position
// only when nothing else moved the node meanwhile.
class MoveTo : public MoveBy
{
public:
    // The 2D form ends at z 0.
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // Null: an absolute move has no opposite.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

    ~MoveTo() override;

protected:
    MoveTo();

    bool initWithDuration(float duration, const Vec3& position);

    Vec3 _endPosition;
};

} // namespace kite
