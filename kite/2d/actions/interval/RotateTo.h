#pragma once
// Turns the target to an absolute angle the short way round.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/math/Vec3.h"

namespace kite {

class RotateTo : public ActionInterval
{
public:
    // One angle turns both rotation angles alike.
    static RotateTo* create(float duration, float dstAngle);
    // The two rotation angles (skew X and skew Y) separately.
    static RotateTo* create(float duration, float dstAngleX, float dstAngleY);
    // A 3D rotation (x, y, z) through the node's 3D rotation.
    static RotateTo* create(float duration, const Vec3& dstAngle3D);

    RotateTo* clone() const override;
    // Null: an absolute turn has no opposite.
    RotateTo* reverse() const override;
    // Reads the start angles, reduces them below 360 degrees (keeping the
    // sign) and takes the difference to the destination, moved once into
    // [-180, 180].
    void startWithTarget(Node* target) override;
    void update(float time) override;

    ~RotateTo() override;

protected:
    RotateTo();

    bool initWithDuration(float duration, float dstAngleX, float dstAngleY);
    bool initWithDuration(float duration, const Vec3& dstAngle3D);

    bool _is3D;
    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

} // namespace kite
