/*
 * Forwards the node tree's physics requests to the world and body they name. The world and body
 * calls that go through a null check let nodes without physics pass through quietly, while
 * getBodyPlace() and setBodyPlace() need a real body. A node's hold on its body is counted in
 * setBodyNode().
 */
#include "kite/physics/PhysicsNodeHook.h"

#include "kite/physics/PhysicsBody.h"
#include "kite/physics/PhysicsWorld.h"

namespace kite {

PhysicsNodeHook* PhysicsNodeHook::getInstance()
{
    static PhysicsNodeHook hook;
    return &hook;
}

PhysicsWorld* PhysicsNodeHook::createWorld(Scene& scene)
{
    return PhysicsWorld::construct(scene);
}

void PhysicsNodeHook::destroyWorld(PhysicsWorld* world)
{
    delete world;
}

bool PhysicsNodeHook::isBodyTransformDirty(const PhysicsWorld* world) const
{
    return world && world->isBodyTransformDirty();
}

void PhysicsNodeHook::setBodyTransformDirty(PhysicsWorld* world, bool dirty)
{
    if (world)
        world->setBodyTransformDirty(dirty);
}

void PhysicsNodeHook::addBody(PhysicsWorld* world, PhysicsBody* body)
{
    if (world)
        world->addBody(body);
}

void PhysicsNodeHook::removeBody(PhysicsBody* body)
{
    if (body)
        body->removeFromWorld();
}

Node* PhysicsNodeHook::getBodyNode(const PhysicsBody* body) const
{
    return body ? body->getNode() : nullptr;
}

void PhysicsNodeHook::setBodyNode(PhysicsBody* body, Node* node)
{
    if (!body)
        return;
    // One reference stands for having a node, whichever it is: going from none to a node retains,
    // and swapping one node for another changes no count.
    if (node && !body->getNode())
        body->retain();
    else if (!node && body->getNode()) {
        // The node is cleared before the release, since the release may destroy the body.
        body->setNode(nullptr);
        body->release();
        return;
    }
    body->setNode(node);
}

bool PhysicsNodeHook::getBodyPlace(PhysicsBody* body, Vec2* position, float* rotation)
{
    *position = body->getPosition();
    *rotation = body->getRotation();
    // Both outputs are filled in before this test, so the caller has the place even when the
    // answer is false.
    if (*position == body->getRecordedPosition())
        return false;
    body->setRecordedPosition(*position);
    return true;
}

void PhysicsNodeHook::setBodyPlace(PhysicsBody* body, const Vec2& position, float scaleX, float scaleY,
                                   float rotation)
{
    body->setPosition(position);
    body->setScale(scaleX, scaleY);
    body->setRotation(rotation);
}

} // namespace kite
