#pragma once
// An interval action that turns its target in 3D by giving it a look-at
// transform: an eye, a centre and an up vector define the view matrix, which
// is written into the target's additional transform, pivoting about the
// target's anchor point.

#include "kite/2d/actions/ActionInterval.h"
#include "kite/math/Vec3.h"

namespace kite {

class ActionCamera : public ActionInterval
{
public:
    ActionCamera();
    ~ActionCamera() override;

    // Each setter stores the vector and, when the action has a target,
    // rewrites the target's transform.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    void setCenter(const Vec3& center);
    void setUp(const Vec3& up);

    const Vec3& getEye() const { return _eye; }
    const Vec3& getCenter() const { return _center; }
    const Vec3& getUp() const { return _up; }

    // The target keeps its transform until a subclass first updates it.
    void startWithTarget(Node* target) override;
    // A camera in its initial state: nothing is copied from this one.
    ActionCamera* clone() const override;
    // Runs a clone of this action backwards in time.
    ActionInterval* reverse() const override;

protected:
    // Writes the look-at matrix, about the anchor point, into the target.
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

} // namespace kite
