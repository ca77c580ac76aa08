#pragma once
// kite::PhysicsJointGroove: slides an anchor on body B along a groove on body A.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointGroove : public PhysicsJoint
{
public:
    static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchr2);

    Vec2 getGrooveA() const;
    void setGrooveA(const Vec2& value);
    Vec2 getGrooveB() const;
    void setGrooveB(const Vec2& value);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& value);

    ~PhysicsJointGroove() override;
    bool createConstraints() override;

protected:
    PhysicsJointGroove();

    Vec2 _grooveA;
    Vec2 _grooveB;
    Vec2 _anchr2;

    friend class PhysicsJoint;
};

} // namespace kite
