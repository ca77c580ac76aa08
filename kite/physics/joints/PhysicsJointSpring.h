#pragma once
// kite::PhysicsJointSpring: pulls an anchor on each body towards the distance they have when the joint is activated.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointSpring : public PhysicsJoint
{
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2, float stiffness, float damping);

    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& value);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& value);
    float getRestLength() const;
    void setRestLength(float value);
    float getStiffness() const;
    void setStiffness(float value);
    float getDamping() const;
    void setDamping(float value);

    ~PhysicsJointSpring() override;
    bool createConstraints() override;

protected:
    PhysicsJointSpring();

    Vec2 _anchr1;
    Vec2 _anchr2;
    float _stiffness;
    float _damping;

    friend class PhysicsJoint;
};

} // namespace kite
