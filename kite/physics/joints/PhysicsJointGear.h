#pragma once
// kite::PhysicsJointGear: keeps the angular velocities of the bodies at a ratio.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointGear : public PhysicsJoint
{
public:
    static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);

    float getPhase() const;
    void setPhase(float value);
    float getRatio() const;
    void setRatio(float value);

    ~PhysicsJointGear() override;
    bool createConstraints() override;

protected:
    PhysicsJointGear();

    float _phase;
    float _ratio;

    friend class PhysicsJoint;
};

} // namespace kite
