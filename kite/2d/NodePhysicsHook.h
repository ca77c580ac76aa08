#pragma once
// kite::NodePhysicsHook: what the node tree needs of 2D physics. The physics
// layer stands above the nodes: it implements this interface and installs
// it, and nodes and scenes hold its worlds and bodies only as pointers they
// hand back here. Nodes keep their own side (the body counts, the
// transforms); the hook does what touches a world or a body. Without a hook
// no world can be made and no body taken, so the nodes' physics calls do
// nothing. Main thread only.

#include "kite/math/Vec2.h"

namespace kite {

class Node;
class PhysicsBody;
class PhysicsWorld;
class Scene;

class NodePhysicsHook
{
public:
    // The hook in use, or null. Installed once, before the first scene with
    // physics is made; the worlds and bodies of a hook must be gone before
    // another replaces it.
    static NodePhysicsHook* installed() { return s_installed; }
    static void install(NodePhysicsHook* hook) { s_installed = hook; }

    virtual ~NodePhysicsHook() = default;

    // A new world for a scene made with physics, or null when none can be
    // made; the scene owns it and frees it with destroyWorld.
    virtual PhysicsWorld* createWorld(Scene& scene) = 0;
    virtual void destroyWorld(PhysicsWorld* world) = 0;

    // The world's mark that its bodies must follow their nodes before its
    // next step. A node of the world with bodies in its subtree sets it when
    // it moves, turns or scales; the visit reads it and puts it back around
    // the node taking its body's place.
    virtual bool isBodyTransformDirty(const PhysicsWorld* world) const = 0;
    virtual void setBodyTransformDirty(PhysicsWorld* world, bool dirty) = 0;

    // The body's node entered the world's scene, or took the body there.
    // Nothing when the body is in this world already.
    virtual void addBody(PhysicsWorld* world, PhysicsBody* body) = 0;
    // The body's node left its scene, or gave the body up: the body leaves
    // its world, if it is in one.
    virtual void removeBody(PhysicsBody* body) = 0;

    // The node that holds the body, or null.
    virtual Node* getBodyNode(const PhysicsBody* body) const = 0;
    // A node takes the body (which then keeps a reference for it); null
    // gives the body up (and that reference).
    virtual void setBodyNode(PhysicsBody* body, Node* node) = 0;

    // Where the simulation put the body (world space) and its rotation in
    // degrees. True when the position differs from the one this call gave
    // the last time; the body records the new one.
    virtual bool getBodyPlace(PhysicsBody* body, Vec2* position, float* rotation) = 0;
    // The body follows its node: the node's position in world space, its
    // scale times its ancestors' and its rotation in degrees plus theirs.
    virtual void setBodyPlace(PhysicsBody* body, const Vec2& position, float scaleX, float scaleY, float rotation) = 0;

private:
    static inline NodePhysicsHook* s_installed = nullptr;
};

} // namespace kite
