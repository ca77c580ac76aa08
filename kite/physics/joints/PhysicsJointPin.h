#pragma once
// kite::PhysicsJointPin: lets the bodies turn about one shared point, a world pivot or an anchor on each body.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointPin : public PhysicsJoint
{
public:
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

    ~PhysicsJointPin() override;
    bool createConstraints() override;

protected:
    PhysicsJointPin();

    bool _useSecondAnchor;
    Vec2 _anchr1;
    Vec2 _anchr2;

    friend class PhysicsJoint;
};

} // namespace kite
