#pragma once
// kite::PhysicsJointFixed: holds both bodies at one world point and one angle: a pivot and a gear of ratio 1; the bodies never collide.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointFixed : public PhysicsJoint
{
public:
    static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);

    ~PhysicsJointFixed() override;
    bool createConstraints() override;

protected:
    PhysicsJointFixed();

    Vec2 _anchr;

    friend class PhysicsJoint;
};

} // namespace kite
