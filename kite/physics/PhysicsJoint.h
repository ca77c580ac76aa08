#pragma once
// kite::PhysicsJoint: ties two bodies with Chipmunk constraints. Joints are
// not reference counted: their bodies and world own them. The constraints
// are made when the world first activates the joint.

#include "kite/physics/PhysicsMaterial.h"

#include <vector>

struct cpConstraint;

namespace kite {

class PhysicsBody;
class PhysicsWorld;

class PhysicsJoint
{
public:
    virtual ~PhysicsJoint() = 0;

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool isEnabled() const { return _enabled; }
    bool isCollisionEnabled() const { return _collisionEnabled; }
    float getMaxForce() const { return _maxForce; }
    void setCollisionEnable(bool enable) { _collisionEnabled = enable; }
    void removeFormWorld();

    bool init(PhysicsBody* a, PhysicsBody* b);
    // Makes the constraints on first activation and puts them into the
    // world's space; false when Chipmunk cannot make one.
    bool initJoint();
    virtual bool createConstraints() { return false; }

    const std::vector<cpConstraint*>& getChipmunkConstraints() const { return _chipmunkConstraints; }

protected:
    PhysicsJoint();

    std::vector<cpConstraint*> _chipmunkConstraints;
    PhysicsBody* _bodyA;
    PhysicsBody* _bodyB;
    PhysicsWorld* _world;
    bool _enabled;
    bool _collisionEnabled;
    bool _destroyOnRemove;
    int _tag;
    float _maxForce;
    bool _constraintsPending;

    friend class PhysicsWorld;
};

} // namespace kite
