// What nodes and scenes tell the physics hook: worlds made and freed with
// their scenes, bodies taken, handed over, entering and leaving a world,
// transform changes marked, and the body and its node following each other.
// Worlds and bodies are opaque to the nodes, so the hook's are stand-in
// addresses.

#include "kite/2d/NodePhysicsHook.h"

#include "kite/2d/ProtectedNode.h"
#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/StringUtils.h"
#include "tests/2d/NodeTestSupport.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kite {
namespace {

class RecordingPhysicsHook : public NodePhysicsHook
{
public:
    PhysicsWorld* createWorld(Scene& /*scene*/) override
    {
        calls.push_back("create world");
        return makesWorlds ? world() : nullptr;
    }
    void destroyWorld(PhysicsWorld* made) override { calls.push_back(made == world() ? "destroy world" : "destroy ?"); }

    bool isBodyTransformDirty(const PhysicsWorld* /*world*/) const override { return dirty; }
    void setBodyTransformDirty(PhysicsWorld* /*world*/, bool value) override
    {
        if (value != dirty)
            calls.push_back(value ? "dirty" : "clean");
        dirty = value;
    }

    void addBody(PhysicsWorld* /*world*/, PhysicsBody* body) override { calls.push_back("add " + name(body)); }
    void removeBody(PhysicsBody* body) override { calls.push_back("remove " + name(body)); }

    Node* getBodyNode(const PhysicsBody* body) const override
    {
        auto it = owners.find(body);
        return it != owners.end() ? it->second : nullptr;
    }
    void setBodyNode(PhysicsBody* body, Node* node) override
    {
        calls.push_back(name(body) + " to " + (node ? node->getName() : "none"));
        owners[body] = node;
    }

    bool getBodyPlace(PhysicsBody* /*body*/, Vec2* position, float* rotation) override
    {
        *position = place;
        *rotation = rotation_;
        const bool moved = !place.equals(recorded);
        recorded = place;
        return moved;
    }
    void setBodyPlace(PhysicsBody* body, const Vec2& position, float scaleX, float scaleY, float rotation) override
    {
        calls.push_back(StringUtils::format("place %s at %g,%g scale %g,%g turn %g", name(body).c_str(), position.x,
                                            position.y, scaleX, scaleY, rotation));
    }

    static PhysicsWorld* world() { return reinterpret_cast<PhysicsWorld*>(&s_world); }
    static PhysicsBody* body(int i) { return reinterpret_cast<PhysicsBody*>(&s_bodies[i]); }
    static std::string name(const PhysicsBody* b)
    {
        for (int i = 0; i < 2; ++i) {
            if (b == body(i))
                return i == 0 ? "A" : "B";
        }
        return "?";
    }

    // Whether the call was made since the list was last cleared.
    bool called(const std::string& call) const
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::vector<std::string> calls;
    std::map<const PhysicsBody*, Node*> owners;
    bool makesWorlds = true;
    bool dirty = false;
    Vec2 place;
    float rotation_ = 0.0f;
    Vec2 recorded;

private:
    static char s_world;
    static char s_bodies[2];
};

char RecordingPhysicsHook::s_world = 0;
char RecordingPhysicsHook::s_bodies[2] = {};

class NodePhysicsHookTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        previousHook = NodePhysicsHook::installed();
        NodePhysicsHook::install(&hook);
    }
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        NodePhysicsHook::install(previousHook);
        GLTestFixture::TearDown();
    }

    test::RecordingNode* makeNode(const std::string& name)
    {
        auto* node = new test::RecordingNode(name);
        node->autorelease();
        return node;
    }

    RecordingPhysicsHook hook;
    NodePhysicsHook* previousHook = nullptr;
};

TEST_F(NodePhysicsHookTest, WithoutAHookNoWorldIsMadeAndNoBodyTaken)
{
    NodePhysicsHook::install(nullptr);
    EXPECT_EQ(nullptr, Scene::createWithPhysics());
    auto* node = makeNode("n");
    node->setPhysicsBody(RecordingPhysicsHook::body(0));
    EXPECT_EQ(nullptr, node->getPhysicsBody());
    EXPECT_EQ(0, node->physicsBodyCount());

    // A hook that makes no world fails the scene too.
    NodePhysicsHook::install(&hook);
    hook.makesWorlds = false;
    EXPECT_EQ(nullptr, Scene::createWithPhysics());
    EXPECT_EQ(std::vector<std::string>({"create world"}), hook.calls);
}

TEST_F(NodePhysicsHookTest, BodiesEnterTheirWorldAndLeaveIt)
{
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(RecordingPhysicsHook::world(), scene->getPhysicsWorld());

    auto* parent = makeNode("p");
    auto* node = makeNode("n");
    node->setAnchorPoint(Vec2::ZERO);
    node->setPhysicsBody(RecordingPhysicsHook::body(0));
    EXPECT_EQ(RecordingPhysicsHook::body(0), node->getPhysicsBody());
    EXPECT_TRUE(node->getAnchorPoint().equals(Vec2::ANCHOR_MIDDLE));
    node->setAnchorPoint(Vec2::ZERO);
    EXPECT_TRUE(node->getAnchorPoint().equals(Vec2::ANCHOR_MIDDLE));
    parent->addChild(node);
    EXPECT_EQ(1, parent->physicsBodyCount());
    EXPECT_FALSE(hook.called("add A")); // no world above yet

    scene->addChild(parent);
    EXPECT_TRUE(hook.called("add A"));
    node->setPosition(5, 5);
    EXPECT_TRUE(hook.called("dirty"));

    // A new body takes the old one's place; a body another node takes leaves this one.
    hook.calls.clear();
    node->setPhysicsBody(RecordingPhysicsHook::body(1));
    EXPECT_EQ(std::vector<std::string>({"remove A", "A to none", "B to n", "add B"}), hook.calls);
    hook.calls.clear();
    auto* other = makeNode("o");
    other->setPhysicsBody(RecordingPhysicsHook::body(1));
    EXPECT_EQ(std::vector<std::string>({"remove B", "B to none", "B to o"}), hook.calls);
    EXPECT_EQ(nullptr, node->getPhysicsBody());
    EXPECT_EQ(0, node->physicsBodyCount());

    // Leaving the scene takes the subtree's bodies out of the world.
    node->setPhysicsBody(RecordingPhysicsHook::body(0));
    hook.calls.clear();
    scene->removeChild(parent);
    EXPECT_EQ(std::vector<std::string>({"remove A"}), hook.calls);

    // A protected child enters the world with its subtree; leaving takes out
    // its own body only.
    auto* holder = ProtectedNode::create();
    auto* inner = makeNode("i");
    auto* innerChild = makeNode("ic");
    inner->addChild(innerChild);
    inner->setPhysicsBody(RecordingPhysicsHook::body(1));
    innerChild->setPhysicsBody(RecordingPhysicsHook::body(0));
    scene->addChild(holder);
    hook.calls.clear();
    holder->addProtectedChild(inner);
    EXPECT_EQ(std::vector<std::string>({"add B", "add A"}), hook.calls);
    hook.calls.clear();
    holder->removeProtectedChild(inner);
    EXPECT_EQ(std::vector<std::string>({"remove B"}), hook.calls);

    // The scene frees its world with itself.
    hook.calls.clear();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(hook.called("destroy world"));
}

TEST_F(NodePhysicsHookTest, BodyFollowsItsNodeAndTheNodeItsBody)
{
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(nullptr, scene);
    auto* node = makeNode("n");
    node->setPosition(10, 20);
    node->setScale(2.0f);
    node->setRotation(30.0f);
    node->setPhysicsBody(RecordingPhysicsHook::body(0));
    scene->addChild(node);

    // The body takes the node's whole transform, including the scale and
    // rotation the node had before it took the body.
    hook.calls.clear();
    node->setScale(4.0f);
    scene->updatePhysicsBodyTransform(scene->getNodeToParentTransform(), 0, 1.0f, 1.0f);
    EXPECT_TRUE(hook.called("place A at 10,20 scale 4,4 turn 30")) << ::testing::PrintToString(hook.calls);

    // The visit takes the body's new place, and leaves the world's mark as it found it.
    hook.calls.clear();
    hook.dirty = false;
    hook.place = Vec2(30, 40);
    hook.rotation_ = 45.0f;
    node->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(node->getPosition().equals(Vec2(30, 40)));
    EXPECT_FLOAT_EQ(45.0f, node->getRotation());
    EXPECT_FALSE(hook.dirty);
    EXPECT_EQ(std::vector<std::string>({"dirty", "clean"}), hook.calls);
}

} // namespace
} // namespace kite
