#pragma once
// kite::PhysicsJointRotaryLimit: keeps the relative angle of the bodies between a minimum and a maximum, in radians.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointRotaryLimit : public PhysicsJoint
{
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);

    float getMin() const;
    void setMin(float value);
    float getMax() const;
    void setMax(float value);

    ~PhysicsJointRotaryLimit() override;
    bool createConstraints() override;

protected:
    PhysicsJointRotaryLimit();

    float _min;
    float _max;

    friend class PhysicsJoint;
};

} // namespace kite
