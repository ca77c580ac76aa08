#pragma once
// Moves the target by a relative offset over the duration.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"

namespace kite {

// Position actions stack: each update first shifts the start position by
// whatever moved the node since this action's last write (another action, a
// script), so concurrent moves add up instead of overwriting each other.
class MoveBy : public ActionInterval
{
public:
    // The 2D form moves z by 0.
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    // A move by the opposite offset (z included).
    MoveBy* reverse() const override;
    // Reads the start position (with z) from the target.
    void startWithTarget(Node* target) override;
    void update(float time) override;

    ~MoveBy() override;

protected:
    MoveBy();

    bool initWithDuration(float duration, const Vec3& deltaPosition);

    Vec3 _positionDelta;
    Vec3 _startPosition;
    // The position this action wrote last.
    Vec3 _previousPosition;
};

} // namespace kite
