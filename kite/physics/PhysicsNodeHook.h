#pragma once
// kite::PhysicsNodeHook: the physics side of the node tree's hook
// (kite/2d/NodePhysicsHook.h). The Director installs it when it starts, so
// scenes made with physics own a PhysicsWorld and nodes carry PhysicsBody.

#include "kite/2d/NodePhysicsHook.h"

namespace kite {

class PhysicsNodeHook : public NodePhysicsHook
{
public:
    // The process-wide hook.
    static PhysicsNodeHook* getInstance();

    PhysicsWorld* createWorld(Scene& scene) override;
    void destroyWorld(PhysicsWorld* world) override;
    bool isBodyTransformDirty(const PhysicsWorld* world) const override;
    void setBodyTransformDirty(PhysicsWorld* world, bool dirty) override;
    void addBody(PhysicsWorld* world, PhysicsBody* body) override;
    void removeBody(PhysicsBody* body) override;
    Node* getBodyNode(const PhysicsBody* body) const override;
    void setBodyNode(PhysicsBody* body, Node* node) override;
    bool getBodyPlace(PhysicsBody* body, Vec2* position, float* rotation) override;
    void setBodyPlace(PhysicsBody* body, const Vec2& position, float scaleX, float scaleY, float rotation) override;
};

} // namespace kite
