#pragma once
// kite::PhysicsJointDistance: keeps an anchor on each body at the distance they have when the joint is activated.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointDistance : public PhysicsJoint
{
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

    float getDistance() const;
    void setDistance(float value);

    ~PhysicsJointDistance() override;
    bool createConstraints() override;

protected:
    PhysicsJointDistance();

    Vec2 _anchr1;
    Vec2 _anchr2;

    friend class PhysicsJoint;
};

} // namespace kite
