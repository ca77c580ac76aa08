#pragma once
// kite::PhysicsOwnerHook: what the shapes and joints need of the bodies and
// worlds that own them. The bodies and worlds stand above the shapes and
// joints: their side implements this interface and installs it when the
// first body or world is made, and the shapes and joints hold bodies and
// worlds only as pointers they hand back here. A shape or joint asks only
// of a body or world it was given, so the hook is in place by then.

#include "kite/math/Vec2.h"

namespace kite {

namespace chipmunk {
struct Body;
struct Space;
} // namespace chipmunk

class Node;
class PhysicsBody;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

class PhysicsOwnerHook
{
public:
    // The hook in use, or null before the first body or world.
    static PhysicsOwnerHook* installed() { return s_installed; }
    static void install(PhysicsOwnerHook* hook) { s_installed = hook; }

    // ---- bodies, for their shapes and joints ------------------------------------------

    virtual chipmunk::Body* getChipmunkBody(const PhysicsBody* body) const = 0;
    // Adds to the body's sums of its shapes' masses and moments (negative
    // to take away).
    virtual void addBodyMass(PhysicsBody* body, float mass) = 0;
    virtual void addBodyMoment(PhysicsBody* body, float moment) = 0;
    // The shape leaves the body, and takes its mass and moment along.
    virtual void removeBodyShape(PhysicsBody* body, PhysicsShape* shape) = 0;
    // The joint joins the body's joints, once.
    virtual void addBodyJoint(PhysicsBody* body, PhysicsJoint* joint) = 0;
    // The body's Chipmunk body goes where its node is now.
    virtual void placeBodyAtNode(PhysicsBody* body) = 0;
    virtual Node* getBodyNode(const PhysicsBody* body) const = 0;
    virtual void setBodyPosition(PhysicsBody* body, const Vec2& position) = 0;
    // Clockwise degrees.
    virtual float getBodyRotation(PhysicsBody* body) = 0;

    // ---- worlds, for their joints -----------------------------------------------------

    virtual chipmunk::Space* getWorldSpace(const PhysicsWorld* world) const = 0;
    virtual void addWorldJoint(PhysicsWorld* world, PhysicsJoint* joint) = 0;
    // The joint leaves the world and lives on.
    virtual void removeWorldJoint(PhysicsWorld* world, PhysicsJoint* joint) = 0;
    // The joint leaves the world's queue of joints to add.
    virtual void dropQueuedWorldJoint(PhysicsWorld* world, PhysicsJoint* joint) = 0;

protected:
    PhysicsOwnerHook() = default;
    ~PhysicsOwnerHook() = default;

private:
    static inline PhysicsOwnerHook* s_installed = nullptr;
};

} // namespace kite
