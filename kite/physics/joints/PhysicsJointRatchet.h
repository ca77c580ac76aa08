#pragma once
// kite::PhysicsJointRatchet: lets the bodies turn one way only, in steps of the ratchet angle.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointRatchet : public PhysicsJoint
{
public:
    static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);

    float getAngle() const;
    void setAngle(float value);
    float getPhase() const;
    void setPhase(float value);
    float getRatchet() const;
    void setRatchet(float value);

    ~PhysicsJointRatchet() override;
    bool createConstraints() override;

protected:
    PhysicsJointRatchet();

    float _phase;
    float _ratchet;

    friend class PhysicsJoint;
};

} // namespace kite
