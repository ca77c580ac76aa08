#pragma once
// kite::PhysicsJoint: ties two bodies with Chipmunk constraints. Joints are
// not reference counted: their bodies and world own them. The constraints
// are made when the world first activates the joint; accessors of the kinds
// read the first constraint and answer their construct values before that;
// a setter called before then is kept and written when the constraints are made.

#include "kite/physics/core/ChipmunkAdapter.h"
#include "kite/physics/core/PhysicsMaterial.h"

#include <map>
#include <new>
#include <vector>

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
    void setEnable(bool enable);
    void setCollisionEnable(bool enable) { _collisionEnabled = enable; }
    void setMaxForce(float force);
    void removeFormWorld();

    // Whether the address is that of a joint that exists now (compared,
    // never followed): joints are deleted with their bodies or by their
    // world, and the script boxes that hold them are not told.
    static bool isLive(const PhysicsJoint* joint);

    // False for a missing body or twice the same body.
    bool init(PhysicsBody* a, PhysicsBody* b);
    // Makes the constraints on first activation and puts them into the
    // world's space (again, for a joint that was removed and added back);
    // false when Chipmunk cannot make one.
    bool initJoint();
    virtual bool createConstraints() { return false; }
    // The kind's constraints, made once: true when the joint has them (made
    // now, or before by the world or an earlier call). Calling
    // createConstraints again would append a second set.
    bool ensureConstraints();

    const std::vector<chipmunk::Constraint*>& getChipmunkConstraints() const { return _chipmunkConstraints; }

protected:
    PhysicsJoint();

    // A new joint of the kind linked to both bodies, or null when it cannot
    // be made or the bodies are missing or one and the same.
    template <typename Kind>
    static Kind* makeJoint(PhysicsBody* a, PhysicsBody* b)
    {
        auto* joint = new (std::nothrow) Kind();
        if (joint && joint->init(a, b))
            return joint;
        delete joint;
        return nullptr;
    }

    // Appends a constraint createConstraints made; false for none.
    bool addConstraint(chipmunk::Constraint* constraint);
    // The first constraint's property; before activation the value a setter
    // kept, or the fallback.
    float readValue(chipmunk::ConstraintValue which, float fallback) const;
    void writeValue(chipmunk::ConstraintValue which, float value);
    Vec2 readPoint(chipmunk::ConstraintPoint which, const Vec2& fallback) const;
    void writePoint(chipmunk::ConstraintPoint which, const Vec2& point);
    // Writes what setters kept before the constraints were made.
    void writeKeptValues();
    // Both bodies brought to where their nodes are now, for the kinds that
    // take a length, an angle or a world point's local place from them.
    void placeBodiesAtNodes();
    // Both bodies' Chipmunk bodies, for the kinds' constraints.
    chipmunk::Body* cpBodyA() const;
    chipmunk::Body* cpBodyB() const;

    std::vector<chipmunk::Constraint*> _chipmunkConstraints;
    PhysicsBody* _bodyA;
    PhysicsBody* _bodyB;
    PhysicsWorld* _world;
    bool _enabled;
    bool _collisionEnabled;
    bool _destroyOnRemove;
    int _tag;
    float _maxForce;
    bool _constraintsPending;
    // What setters asked for before the constraints were made, written into
    // the first constraint when they are (the last value of each property).
    std::map<chipmunk::ConstraintValue, float> _valuesBeforeActivation;
    std::map<chipmunk::ConstraintPoint, Vec2> _pointsBeforeActivation;
    // The world whose queue of joints to add holds the joint, so that a
    // joint deleted with its body leaves that queue.
    PhysicsWorld* _queuedWorld;

    friend class PhysicsWorld;
};

} // namespace kite
