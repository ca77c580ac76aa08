// Protected nodes: the second child list that the ordinary child functions
// do not see, its order in the drawing, its life cycle, colour and opacity,
// camera masks and its share of the node's destruction.

#include "kite/2d/ProtectedNode.h"

#include "kite/2d/Camera.h"
#include "tests/2d/NodeTestSupport.h"
#include "tests/base/RecordingScriptEngine.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite {
namespace {

using test::EventLog;
using test::RecordingNode;
using test::RecordingScriptEngine;
using test::ScriptEngineLog;

// A protected node that records its own events like RecordingNode does.
class RecordingProtectedNode : public ProtectedNode
{
public:
    explicit RecordingProtectedNode(const std::string& name, EventLog* log = nullptr)
        : _log(log)
    {
        setName(name);
    }

    void onEnter() override
    {
        record("enter");
        ProtectedNode::onEnter();
    }
    void onExit() override
    {
        record("exit");
        ProtectedNode::onExit();
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override { record("draw"); }

    const Vector<Node*>& protectedChildren() const { return _protectedChildren; }

private:
    void record(const char* what)
    {
        if (_log)
            _log->push_back(getName() + ":" + what);
    }
    EventLog* _log;
};

// Queues a command that logs the node's name when the renderer runs it.
class DrawProbe : public Node
{
public:
    explicit DrawProbe(const std::string& name, std::vector<std::string>* drawn)
        : _drawn(drawn)
    {
        setName(name);
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        _command.init(_globalZOrder);
        std::vector<std::string>* drawn = _drawn;
        const std::string name = getName();
        _command.callback = [drawn, name] { drawn->push_back(name); };
        renderer->addCommand(&_command);
    }

private:
    std::vector<std::string>* _drawn;
    CustomCommand _command;
};

// A protected node that logs "self" the same way.
class ProtectedDrawProbe : public ProtectedNode
{
public:
    explicit ProtectedDrawProbe(std::vector<std::string>* drawn)
        : _drawn(drawn)
    {
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        _command.init(_globalZOrder);
        std::vector<std::string>* drawn = _drawn;
        _command.callback = [drawn] { drawn->push_back("self"); };
        renderer->addCommand(&_command);
    }

private:
    std::vector<std::string>* _drawn;
    CustomCommand _command;
};

class ProtectedNodeTest : public test::NodeFixture
{
protected:
    // The test's nodes go while the logs they write to and the engine still exist.
    void TearDown() override
    {
        Camera::setVisitingCamera(nullptr);
        _pool.clear();
        test::NodeFixture::TearDown();
    }

    static std::vector<std::string> names(const Vector<Node*>& nodes)
    {
        std::vector<std::string> result;
        for (Node* node : nodes)
            result.push_back(node->getName());
        return result;
    }

    EventLog log;
    std::vector<std::string> destroyed;
    ScriptEngineLog engineLog;
};

class ProtectedNodeRenderTest : public GLTestFixture
{
protected:
    AutoreleasePool _pool {"protected node render pool"};
};

TEST_F(ProtectedNodeRenderTest, DrawsNegativeOrdinaryThenNegativeProtectedThenItselfThenTheRest)
{
    std::vector<std::string> drawn;
    auto* node = new ProtectedDrawProbe(&drawn);
    node->autorelease();
    auto probe = [&drawn](const char* name) {
        auto* p = new DrawProbe(name, &drawn);
        p->autorelease();
        return p;
    };
    // Added out of order, so that both lists must be sorted.
    node->addChild(probe("ordinary+1"), 1);
    node->addProtectedChild(probe("protected+1"), 1);
    node->addChild(probe("ordinary-1"), -1);
    node->addProtectedChild(probe("protected-1"), -1);
    node->addProtectedChild(probe("protected0"), 0);

    Renderer renderer;
    renderer.initGLView();
    node->visit(&renderer, Mat4::IDENTITY, Node::VISIT_TRANSFORM_DIRTY);
    renderer.render();

    EXPECT_EQ(drawn, (std::vector<std::string> {"ordinary-1", "protected-1", "self", "protected0", "protected+1", "ordinary+1"}));
}

TEST_F(ProtectedNodeTest, OrdinaryChildFunctionsDoNotSeeProtectedChildren)
{
    auto* node = make<RecordingProtectedNode>("P");
    auto* ordinary = make<RecordingNode>("ordinary");
    auto* hidden = make<RecordingNode>("hidden");
    hidden->setLocalZOrder(3);
    hidden->setTag(7);
    node->addChild(ordinary, 0, 7);
    node->addProtectedChild(hidden);

    // The one-argument form keeps the child's own order and tag.
    EXPECT_EQ(3, hidden->getLocalZOrder());
    EXPECT_EQ(7, hidden->getTag());
    EXPECT_EQ(node, hidden->getParent());

    EXPECT_EQ(1, node->getChildrenCount());
    EXPECT_EQ(ordinary, node->getChildren().at(0));
    EXPECT_EQ(ordinary, node->getChildByTag(7));
    EXPECT_EQ(hidden, node->getProtectedChildByTag(7));
    EXPECT_EQ(nullptr, node->getProtectedChildByTag(8));
    int matches = 0;
    node->enumerateChildren("hidden", [&matches](Node*) { return ++matches, false; });
    EXPECT_EQ(0, matches);

    node->removeAllChildren();
    EXPECT_EQ(0, node->getChildrenCount());
    EXPECT_EQ(names(node->protectedChildren()), std::vector<std::string> {"hidden"});
    EXPECT_EQ(node, hidden->getParent());

    // A null child or one that has a parent already is refused.
    auto* other = make<RecordingProtectedNode>("Q");
    other->addProtectedChild(hidden);
    other->addProtectedChild(nullptr);
    EXPECT_TRUE(other->protectedChildren().empty());
    EXPECT_EQ(node, hidden->getParent());
    // So is the node itself or an ancestor, which would close a loop.
    auto* inner = make<RecordingProtectedNode>("inner");
    other->addProtectedChild(inner);
    other->addProtectedChild(other);
    inner->addProtectedChild(other);
    EXPECT_EQ(names(other->protectedChildren()), std::vector<std::string> {"inner"});
    EXPECT_TRUE(inner->protectedChildren().empty());
    EXPECT_EQ(nullptr, other->getParent());
}

TEST_F(ProtectedNodeTest, ProtectedChildrenFollowTheNodesLifeCycle)
{
    auto* engine = new RecordingScriptEngine(&engineLog, kScriptTypeLua);
    engine->onEvent = [this](ScriptEvent* event) {
        if (event->type == kNodeEvent) {
            auto* data = static_cast<ScriptObjectData*>(event->data);
            log.push_back(static_cast<Node*>(data->nativeObject)->getName() + ":lua" + std::to_string(*static_cast<int*>(data->value)));
        }
    };
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    auto* node = make<RecordingProtectedNode>("P", &log);
    auto* ordinary = make<RecordingNode>("C", &log);
    auto* inner = make<RecordingNode>("Q", &log);
    node->addChild(ordinary);
    node->addProtectedChild(inner);

    node->onEnter();
    // The node and its ordinary children, with the node's own script
    // notification, come before the protected children.
    EXPECT_EQ(log, (EventLog {"P:enter", "C:enter", "C:resume", "C:lua0", "P:lua0", "Q:enter", "Q:resume", "Q:lua0"}));
    EXPECT_TRUE(inner->isRunning());

    log.clear();
    node->onEnterTransitionDidFinish();
    EXPECT_EQ(log, (EventLog {"C:enterDone", "C:lua2", "P:lua2", "Q:enterDone", "Q:lua2"}));

    // A protected child added to a running, entered node enters at once.
    log.clear();
    auto* late = make<RecordingNode>("L", &log);
    node->addProtectedChild(late, 5, 11);
    EXPECT_EQ(log, (EventLog {"L:enter", "L:resume", "L:lua0", "L:enterDone", "L:lua2"}));
    EXPECT_EQ(11, late->getTag());

    log.clear();
    node->onExit();
    EXPECT_EQ(log, (EventLog {"P:exit", "C:exit", "C:pause", "C:lua1", "P:lua1", "Q:exit", "Q:pause", "Q:lua1", "L:exit", "L:pause", "L:lua1"}));

    log.clear();
    node->cleanup();
    EXPECT_EQ(log, (EventLog {"P:lua4", "C:cleanup", "C:lua4", "Q:cleanup", "Q:lua4", "L:cleanup", "L:lua4"}));
}

TEST_F(ProtectedNodeTest, RemovingProtectedChildren)
{
    auto* node = make<RecordingProtectedNode>("P");
    auto* kept = new RecordingNode("kept", &log, &destroyed);
    auto* gone = new RecordingNode("gone", &log, &destroyed);
    node->addProtectedChild(kept, 0, 1);
    node->addProtectedChild(gone, 0, 2);
    gone->release(); // the list holds the only reference
    node->onEnter();

    // Absent children and tags change nothing.
    log.clear();
    auto* stranger = make<RecordingNode>("stranger");
    node->removeProtectedChild(stranger, true);
    node->removeProtectedChildByTag(99, true);
    EXPECT_EQ(2, node->protectedChildren().size());
    EXPECT_TRUE(log.empty());

    node->removeProtectedChildByTag(2, true);
    EXPECT_EQ(log, (EventLog {"gone:exitStart", "gone:exit", "gone:pause", "gone:cleanup"}));
    EXPECT_EQ(destroyed, std::vector<std::string> {"gone"});

    // Without cleanup the child's timers survive for a later parent.
    log.clear();
    kept->schedule(test::tickSelector(), 0.0f);
    node->removeAllProtectedChildrenWithCleanup(false);
    EXPECT_EQ(log, (EventLog {"kept:exitStart", "kept:exit", "kept:pause"}));
    EXPECT_TRUE(node->protectedChildren().empty());
    EXPECT_EQ(nullptr, kept->getParent());
    kept->onEnter();
    scheduler()->update(0.1f); // the first update after set-up only starts the clock
    scheduler()->update(0.1f);
    EXPECT_EQ(kept->ticks.size(), 1u);
    kept->onExit();
    kept->cleanup();
    kept->release();
    node->onExit();
}

TEST_F(ProtectedNodeTest, ReorderingPutsTheChildAfterOthersOfTheSameOrder)
{
    auto* node = make<RecordingProtectedNode>("P");
    RecordingNode* a = make<RecordingNode>("a");
    RecordingNode* b = make<RecordingNode>("b");
    RecordingNode* c = make<RecordingNode>("c");
    for (RecordingNode* child : {a, b, c})
        node->addProtectedChild(child, 0);

    struct Step
    {
        RecordingNode* child;
        int localZOrder;
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {a, 0, {"b", "c", "a"}}, // same order: after the others
        {c, -1, {"c", "b", "a"}}, // lower order: first
        {b, -1, {"c", "b", "a"}}, // equal to c's new order: after c
        {c, -1, {"b", "c", "a"}},
    };
    for (const Step& step : steps) {
        node->reorderProtectedChild(step.child, step.localZOrder);
        node->sortAllProtectedChildren();
        EXPECT_EQ(step.expected, names(node->protectedChildren())) << step.child->getName();
        EXPECT_EQ(step.localZOrder, step.child->getLocalZOrder());
    }
    // The ordinary list is untouched by all this.
    EXPECT_EQ(0, node->getChildrenCount());
}

TEST_F(ProtectedNodeTest, ProtectedChildrenAlwaysTakeTheDisplayedOpacityAndColour)
{
    auto* node = make<RecordingProtectedNode>("P");
    auto* ordinary = make<RecordingNode>("C");
    auto* inner = make<RecordingNode>("Q");
    inner->setOpacity(200);
    inner->setColor(Color3B(255, 100, 255));
    node->addChild(ordinary);
    node->addProtectedChild(inner);
    ASSERT_FALSE(node->isCascadeOpacityEnabled());
    ASSERT_FALSE(node->isCascadeColorEnabled());

    node->setOpacity(100);
    EXPECT_EQ(255, ordinary->getDisplayedOpacity());
    EXPECT_EQ(78, inner->getDisplayedOpacity()); // 200 * 100 / 255, truncated
    node->setColor(Color3B(128, 255, 0));
    EXPECT_EQ(Color3B::WHITE, ordinary->getDisplayedColor());
    EXPECT_EQ(Color3B(128, 100, 0), inner->getDisplayedColor());

    // Turning cascading on and off again hands the children full values.
    node->setCascadeOpacityEnabled(true);
    EXPECT_EQ(100, ordinary->getDisplayedOpacity());
    node->setCascadeOpacityEnabled(false);
    EXPECT_EQ(255, ordinary->getDisplayedOpacity());
    EXPECT_EQ(200, inner->getDisplayedOpacity());
    EXPECT_EQ(100, node->getDisplayedOpacity());
    node->setCascadeColorEnabled(true);
    node->setCascadeColorEnabled(false);
    EXPECT_EQ(Color3B::WHITE, ordinary->getDisplayedColor());
    EXPECT_EQ(Color3B(255, 100, 255), inner->getDisplayedColor());

    // A protected child added to a cascading node takes its values at once.
    node->setCascadeOpacityEnabled(true);
    auto* late = make<RecordingNode>("L");
    node->addProtectedChild(late);
    EXPECT_EQ(100, late->getDisplayedOpacity());
}

TEST_F(ProtectedNodeTest, ANodeTheCameraDoesNotSeeSkipsItsWholeSubtree)
{
    Camera* camera = Camera::create();
    ASSERT_NE(nullptr, camera);
    camera->setCameraFlag(2);
    Camera::setVisitingCamera(camera);

    // Both parents have mask 1; their children's masks include the camera.
    auto* protectedParent = make<RecordingProtectedNode>("P", &log);
    auto* plainParent = make<RecordingNode>("N", &log);
    auto* ordinary = make<RecordingNode>("C", &log);
    auto* inner = make<RecordingNode>("Q", &log);
    auto* plainChild = make<RecordingNode>("D", &log);
    protectedParent->addChild(ordinary);
    protectedParent->addProtectedChild(inner);
    plainParent->addChild(plainChild);
    for (Node* child : {static_cast<Node*>(ordinary), static_cast<Node*>(inner), static_cast<Node*>(plainChild)})
        child->setCameraMask(2);

    protectedParent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(log.empty());
    // A plain node only skips its own drawing.
    plainParent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, EventLog {"D:draw"});

    // The mask reaches protected children only when asked to.
    protectedParent->setCameraMask(4, false);
    EXPECT_EQ(2, inner->getCameraMask());
    protectedParent->setCameraMask(2, true);
    EXPECT_EQ(2, inner->getCameraMask());
    EXPECT_EQ(2, ordinary->getCameraMask());
    log.clear();
    protectedParent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, (EventLog {"P:draw", "Q:draw", "C:draw"}));

    // Hidden nodes draw nothing either.
    log.clear();
    protectedParent->setVisible(false);
    protectedParent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ProtectedNodeTest, ChildrenPlacedUnderTheNodesModelView)
{
    auto* node = make<RecordingProtectedNode>("P");
    auto* inner = make<RecordingNode>("Q");
    node->setPosition(10, 20);
    inner->setPosition(1, 2);
    node->addProtectedChild(inner, -1);
    node->visit(nullptr, test::translation(100, 0), Node::VISIT_TRANSFORM_DIRTY);
    EXPECT_TRUE(test::matricesNear(inner->lastTransform, test::translation(111, 22)));
    EXPECT_TRUE(test::matricesNear(inner->stackTopAtDraw, test::translation(111, 22)));
}

TEST_F(ProtectedNodeTest, DestroyingTheNodeOrphansItsProtectedChildren)
{
    auto* node = new RecordingProtectedNode("P");
    auto* kept = make<RecordingNode>("kept", &log, &destroyed);
    auto* owned = new RecordingNode("owned", &log, &destroyed);
    node->addProtectedChild(kept);
    node->addProtectedChild(owned);
    owned->release();

    node->release();
    EXPECT_EQ(destroyed, std::vector<std::string> {"owned"});
    EXPECT_EQ(nullptr, kept->getParent());
}

} // namespace
} // namespace kite
