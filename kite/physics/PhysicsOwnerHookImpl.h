#pragma once
// kite::PhysicsOwnerHookImpl: the bodies' and worlds' side of the hook their
// shapes and joints reach them through (kite/physics/core/PhysicsOwnerHook.h).
// Every body and world installs it when it is made.

#include "kite/physics/core/PhysicsOwnerHook.h"

namespace kite {

class PhysicsOwnerHookImpl : public PhysicsOwnerHook
{
public:
    // Installs the process-wide hook, the first time only.
    static void installOnce();

    chipmunk::Body* getChipmunkBody(const PhysicsBody* body) const override;
    void addBodyMass(PhysicsBody* body, float mass) override;
    void addBodyMoment(PhysicsBody* body, float moment) override;
    void removeBodyShape(PhysicsBody* body, PhysicsShape* shape) override;
    void addBodyJoint(PhysicsBody* body, PhysicsJoint* joint) override;
    void placeBodyAtNode(PhysicsBody* body) override;
    Node* getBodyNode(const PhysicsBody* body) const override;
    void setBodyPosition(PhysicsBody* body, const Vec2& position) override;
    float getBodyRotation(PhysicsBody* body) override;

    chipmunk::Space* getWorldSpace(const PhysicsWorld* world) const override;
    void addWorldJoint(PhysicsWorld* world, PhysicsJoint* joint) override;
    void removeWorldJoint(PhysicsWorld* world, PhysicsJoint* joint) override;
    void dropQueuedWorldJoint(PhysicsWorld* world, PhysicsJoint* joint) override;
};

} // namespace kite
