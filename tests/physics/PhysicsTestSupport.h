#pragma once
// What the physics tests share: the sprite fixture's 256 x 256 window with
// the physics hook installed, a scene with a world, and frames stepped at a
// fixed 1/60 s.

#include "kite/2d/Scene.h"
#include "kite/physics/core/ChipmunkAdapter.h"
#include "kite/physics/PhysicsBody.h"
#include "kite/physics/PhysicsNodeHook.h"
#include "kite/physics/PhysicsWorld.h"
#include "tests/2d/sprite/SpriteTestSupport.h"

#include <gtest/gtest.h>

namespace kite {

class PhysicsFixture : public SpriteFixture
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (HasFatalFailure())
            return;
        previousHook = NodePhysicsHook::installed();
        NodePhysicsHook::install(PhysicsNodeHook::getInstance());
        newScene();
    }

    // A fresh scene and world in place of the current ones.
    void newScene()
    {
        if (scene)
            scene->release();
        scene = Scene::createWithPhysics();
        ASSERT_NE(nullptr, scene);
        scene->retain();
        world = scene->getPhysicsWorld();
        ASSERT_NE(nullptr, world);
    }

    void TearDown() override
    {
        if (scene)
            scene->release();
        scene = nullptr;
        world = nullptr;
        PoolManager::getInstance()->getCurrentPool()->clear();
        NodePhysicsHook::install(previousHook);
        SpriteFixture::TearDown();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            world->update(kFrame);
    }

    // A node at the position carrying the body, on the scene.
    Node* carry(PhysicsBody* body, const Vec2& position)
    {
        Node* node = Node::create();
        node->setPosition(position);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return node;
    }

    bool inSpace(PhysicsBody* body) const
    {
        return chipmunk::spaceContainsBody(world->getSpace(), body->getCPBody());
    }

    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
    NodePhysicsHook* previousHook = nullptr;
};

} // namespace kite
