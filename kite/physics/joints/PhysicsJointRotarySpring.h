#pragma once
// kite::PhysicsJointRotarySpring: turns the bodies towards the relative angle they have when the joint is activated.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointRotarySpring : public PhysicsJoint
{
public:
    static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);

    float getRestAngle() const;
    void setRestAngle(float value);
    float getStiffness() const;
    void setStiffness(float value);
    float getDamping() const;
    void setDamping(float value);

    ~PhysicsJointRotarySpring() override;
    bool createConstraints() override;

protected:
    PhysicsJointRotarySpring();

    float _stiffness;
    float _damping;

    friend class PhysicsJoint;
};

} // namespace kite
