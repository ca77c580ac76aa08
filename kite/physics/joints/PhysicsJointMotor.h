#pragma once
// kite::PhysicsJointMotor: keeps the relative angular velocity of the bodies at a rate, in radians a second.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointMotor : public PhysicsJoint
{
public:
    static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);

    float getRate() const;
    void setRate(float value);

    ~PhysicsJointMotor() override;
    bool createConstraints() override;

protected:
    PhysicsJointMotor();

    float _rate;

    friend class PhysicsJoint;
};

} // namespace kite
