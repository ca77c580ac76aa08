#pragma once
// kite::PhysicsJointLimit: keeps the distance of an anchor on each body between a minimum and a maximum.

#include "kite/physics/joints/PhysicsJoint.h"

namespace kite {

class PhysicsJointLimit : public PhysicsJoint
{
public:
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2, float min, float max);
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

    float getMin() const;
    void setMin(float value);
    float getMax() const;
    void setMax(float value);
    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& value);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& value);

    ~PhysicsJointLimit() override;
    bool createConstraints() override;

protected:
    PhysicsJointLimit();

    Vec2 _anchr1;
    Vec2 _anchr2;
    float _min;
    float _max;

    friend class PhysicsJoint;
};

} // namespace kite
