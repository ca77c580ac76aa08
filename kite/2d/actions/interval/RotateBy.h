#pragma once
// Turns the target by a relative angle.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/math/Vec3.h"

namespace kite {

class RotateBy : public ActionInterval
{
public:
    // One angle turns both rotation angles alike.
    static RotateBy* create(float duration, float deltaAngle);
    // The two rotation angles (skew X and skew Y) separately.
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    // A 3D rotation (x, y, z) through the node's 3D rotation.
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    // The opposite turn, in the same 2D or 3D form.
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    ~RotateBy() override;

protected:
    RotateBy();

    bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);
    bool initWithDuration(float duration, const Vec3& deltaAngle3D);

    bool _is3D;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

} // namespace kite
