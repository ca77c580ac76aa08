// Components: attaching by name, detaching, updates that follow the owner's
// scheduled update, the owner's destruction, hooks that change the table
// while it is walked, and the script notifications of the base component.

#include "kite/2d/Component.h"
#include "kite/2d/ComponentContainer.h"
#include "kite/2d/Node.h"

#include "tests/2d/NodeTestSupport.h"
#include "tests/base/RecordingScriptEngine.h"
#include "kite/base/ScriptSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace {

using test::EventLog;
using test::RecordingNode;
using test::RecordingScriptEngine;
using test::ScriptEngineLog;

// Writes "<label>:<hook>" into a shared log; optional actions run inside the hooks.
class ProbeComponent : public Component
{
public:
    // The label is copied from the name at construction, so log entries keep the first name even
    // after a later setName. The destroyed list is optional; the log is written without a null
    // check and has to be supplied.
    ProbeComponent(const std::string& name, EventLog* log, std::vector<std::string>* destroyed = nullptr)
        : _log(log)
        , _destroyed(destroyed)
        , _label(name)
    {
        setName(name);
    }
    // Records the label at the moment the last reference goes, so the destroyed list has to
    // outlive the probe.
    ~ProbeComponent() override
    {
        if (_destroyed)
            _destroyed->push_back(_label);
    }

    void onEnter() override
    {
        _log->push_back(_label + ":enter");
        Component::onEnter();
    }
    // The entry is logged before the action runs, so an exit that the action sets off in another
    // component is logged after this one.
    void onExit() override
    {
        _log->push_back(_label + ":exit");
        Component::onExit();
        if (whileExiting)
            whileExiting();
    }
    // The delta is stored before the action runs. An action that detaches this very component
    // therefore still leaves its update counted.
    void update(float delta) override
    {
        _log->push_back(_label + ":update");
        deltas.push_back(delta);
        Component::update(delta);
        if (whileUpdating)
            whileUpdating();
    }

    std::vector<float> deltas;
    std::function<void()> whileUpdating;
    std::function<void()> whileExiting;

private:
    EventLog* _log;
    std::vector<std::string>* _destroyed;
    std::string _label;
};

class ComponentTest : public test::NodeFixture
{
protected:
    // The test's nodes go while the logs they write to and the engine still exist.
    void TearDown() override
    {
        // Nodes dropped here can still run exit hooks and destructors that write to log and
        // destroyed. Those are members of this class and would already be gone by the time the
        // base class is destroyed.
        _pool.clear();
        test::NodeFixture::TearDown();
    }

    // Hands the creating reference to autorelease, so a test neither releases the probe nor loses
    // it when a node lets go of it. A test that needs the destructor to run inside its own body
    // uses new and release instead.
    ProbeComponent* probe(const std::string& name)
    {
        auto* component = new ProbeComponent(name, &log, &destroyed);
        component->autorelease();
        return component;
    }

    // Matches whole entries, for assertions that must not depend on the order in which a table is
    // walked.
    long countOf(const std::string& entry) const
    {
        return static_cast<long>(std::count(log.begin(), log.end(), entry));
    }

    EventLog log;
    // Labels in order of destruction, filled by the probe destructors.
    std::vector<std::string> destroyed;
    ScriptEngineLog engineLog;
};

TEST_F(ComponentTest, AddAttachesUnderTheNameAndRefusesASecondOfTheSameName)
{
    auto* node = make<RecordingNode>("n");
    EXPECT_EQ(nullptr, node->getComponent("a"));

    ProbeComponent* first = probe("a");
    ProbeComponent* second = probe("a");
    EXPECT_EQ(nullptr, first->getOwner());
    EXPECT_TRUE(first->isEnabled());

    EXPECT_TRUE(node->addComponent(first));
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_FALSE(node->addComponent(nullptr));

    EXPECT_EQ(first, node->getComponent("a"));
    EXPECT_EQ(node, first->getOwner());
    EXPECT_EQ(nullptr, second->getOwner());
    // Both probes would log the same text, so comparing the whole log with a single entry also
    // shows that the refused one never got an enter.
    EXPECT_EQ(log, EventLog {"a:enter"});
}

TEST_F(ComponentTest, TheNameIsTheKeyFromTheMomentOfAdding)
{
    auto* node = make<RecordingNode>("n");
    ProbeComponent* c = probe("old");
    ASSERT_TRUE(node->addComponent(c));
    // Only the component's own name changes here. The table keeps the key it took when the
    // component was added, so lookup, the refusal of duplicates and removal all still go by "old".
    c->setName("new");

    EXPECT_EQ(c, node->getComponent("old"));
    EXPECT_EQ(nullptr, node->getComponent("new"));
    // A second component may take the old name's place only after removal.
    EXPECT_FALSE(node->addComponent(probe("old")));
    EXPECT_TRUE(node->removeComponent("old"));
    EXPECT_EQ(nullptr, node->getComponent("old"));
}

// Runs each removal overload against a node without components, a node holding only a bystander,
// and a node holding the target too. Removal by pointer returns true even for a component that
// isn't attached, as long as the node holds another one, so the result alone doesn't prove a
// detachment; the exit count does.
TEST_F(ComponentTest, RemovalResults)
{
    struct Case
    {
        const char* what;
        // Adds a bystander first, so the node already has a table when the removal is tried.
        bool withContainer;
        bool byName;
        bool attached;
        bool expected;
    };
    const Case cases[] = {
        {"by name, no container", false, true, false, false},
        {"by pointer, no container", false, false, false, false},
        {"by name, absent name", true, true, false, false},
        {"by pointer, not attached", true, false, false, true},
        {"by name, attached", true, true, true, true},
        {"by pointer, attached", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared by all rows; without clearing it, exits from an earlier row would be
        // counted again.
        log.clear();
        auto* node = make<RecordingNode>("n");
        if (c.withContainer) {
            ASSERT_TRUE(node->addComponent(probe("other")));
        }
        ProbeComponent* target = probe("target");
        if (c.attached) {
            ASSERT_TRUE(node->addComponent(target));
        }

        const bool result = c.byName ? node->removeComponent("target") : node->removeComponent(target);
        EXPECT_EQ(c.expected, result);
        // Holds in every row: the target was either never attached or has just been detached.
        EXPECT_EQ(nullptr, target->getOwner());
        EXPECT_EQ(nullptr, node->getComponent("target"));
        EXPECT_EQ(c.attached ? 1 : 0, countOf("target:exit"));
        // The bystander is never touched.
        EXPECT_EQ(0, countOf("other:exit"));
        if (c.withContainer) {
            EXPECT_NE(nullptr, node->getComponent("other"));
        }
    }
}

TEST_F(ComponentTest, AComponentHeldOnlyByItsNodeIsDestroyedWhenRemoved)
{
    auto* node = make<RecordingNode>("n");
    // Made with new rather than probe(), because a pending autorelease would hold another
    // reference and put off the destruction this test looks for.
    auto* c = new ProbeComponent("solo", &log, &destroyed);
    ASSERT_TRUE(node->addComponent(c));
    c->release(); // the node's table holds the only reference now
    EXPECT_TRUE(destroyed.empty());

    // The pointer is dangling after this call, so the checks below read only the lists.
    EXPECT_TRUE(node->removeComponent(c));
    EXPECT_EQ(destroyed, std::vector<std::string> {"solo"});
    EXPECT_EQ(log, (EventLog {"solo:enter", "solo:exit"}));
}

TEST_F(ComponentTest, ComponentsUpdateOnlyWhileTheOwnersUpdateRuns)
{
    auto* engine = new RecordingScriptEngine(&engineLog, kScriptTypeLua);
    // Script updates go into the same log as the component hooks, which makes their relative order
    // visible.
    engine->onEvent = [this](ScriptEvent* event) {
        if (event->type == kScheduleEvent)
            log.push_back("script:update");
    };
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    auto* node = make<RecordingNode>("n");
    ProbeComponent* a = probe("a");
    ProbeComponent* b = probe("b");
    ProbeComponent* c = probe("c");
    ASSERT_TRUE(node->addComponent(a) && node->addComponent(b) && node->addComponent(c));
    node->onEnter();

    // Never updated before the node's update is scheduled.
    scheduler()->update(0.1f);
    EXPECT_TRUE(a->deltas.empty());

    log.clear();
    // The first argument is the script handler's id, the second the priority.
    node->scheduleUpdateWithPriorityLua(7, 0);
    scheduler()->update(0.25f);
    // The owner's script update comes first; then each component once, in the
    // table's order (which is not the order of adding).
    ASSERT_EQ(4u, log.size());
    // The size was asserted first because this indexes the log. One script entry plus three
    // component entries makes four; only the script's position is fixed, so the components are
    // merely counted.
    EXPECT_EQ("script:update", log[0]);
    for (const char* entry : {"a:update", "b:update", "c:update"})
        EXPECT_EQ(1, countOf(entry)) << entry;
    // Exact equality covers two things: the delta arrives unchanged, and the earlier pass of 0.1
    // left nothing behind.
    for (ProbeComponent* p : {a, b, c})
        EXPECT_EQ(p->deltas, std::vector<float> {0.25f});

    // Disabled components are updated all the same.
    b->setEnabled(false);
    scheduler()->update(0.5f);
    EXPECT_EQ(b->deltas, (std::vector<float> {0.25f, 0.5f}));
    node->onExit();
}

TEST_F(ComponentTest, RemoveAllDetachesEveryComponentAndUnschedulesTheUpdate)
{
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&engineLog));

    auto* node = make<RecordingNode>("n");
    ProbeComponent* a = probe("a");
    ProbeComponent* b = probe("b");
    ASSERT_TRUE(node->addComponent(a) && node->addComponent(b));
    node->onEnter();
    node->scheduleUpdateWithPriorityLua(42, 0);
    scheduler()->update(0.1f);
    // Baseline for the checks after removal: one pass has reached both the node and its
    // components.
    ASSERT_EQ(1u, node->updates.size());

    node->removeAllComponents();
    EXPECT_EQ(1, countOf("a:exit"));
    EXPECT_EQ(1, countOf("b:exit"));
    EXPECT_EQ(nullptr, a->getOwner());
    EXPECT_EQ(nullptr, b->getOwner());
    EXPECT_EQ(nullptr, node->getComponent("a"));
    // The script update handler goes with the unschedule.
    EXPECT_EQ(engineLog.removedHandlers, std::vector<int> {42});
    EXPECT_EQ(0, node->updateScriptHandler());

    scheduler()->update(0.2f);
    // Both counts stay at 1 after the second pass, so neither the node's own update nor the
    // detached component was called.
    EXPECT_EQ(1u, node->updates.size());
    EXPECT_EQ(1u, a->deltas.size());

    // The node takes components again afterwards.
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_EQ(node, a->getOwner());
    node->onExit();
}

TEST_F(ComponentTest, DestroyingTheOwnerExitsAndReleasesItsComponents)
{
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&engineLog));

    // Created with new, so that the release below is the one that destroys the node, inside the
    // test body.
    auto* node = new RecordingNode("n");
    auto* kept = probe("kept");
    // This extra reference lets the probe outlive the node, so its cleared owner can be checked;
    // the other component is left to the table alone.
    kept->retain();
    auto* owned = new ProbeComponent("owned", &log, &destroyed);
    ASSERT_TRUE(node->addComponent(kept) && node->addComponent(owned));
    owned->release();
    node->scheduleUpdateWithPriorityLua(9, 0);

    node->release();
    EXPECT_EQ(1, countOf("kept:exit"));
    EXPECT_EQ(1, countOf("owned:exit"));
    EXPECT_EQ(destroyed, std::vector<std::string> {"owned"});
    // A surviving component must not keep a pointer to the destroyed node.
    EXPECT_EQ(nullptr, kept->getOwner());
    // The script update handler is freed once, not again by the unschedule.
    EXPECT_EQ(engineLog.removedHandlers, std::vector<int> {9});
    kept->release();
}

TEST_F(ComponentTest, HooksMayChangeTheTableWhileItIsWalked)
{
    auto* node = make<RecordingNode>("n");
    ProbeComponent* a = probe("a");
    ProbeComponent* b = probe("b");
    ProbeComponent* c = probe("c");
    ASSERT_TRUE(node->addComponent(a) && node->addComponent(b) && node->addComponent(c));
    node->onEnter();
    node->scheduleUpdate();

    // Every component's update removes all the others and itself: the first
    // one to run takes the whole table away, so exactly one update happens.
    for (ProbeComponent* p : {a, b, c}) {
        // Each probe gets the same action, so the test holds whichever one the table visits first.
        // With a first, its delta is stored, all three are removed, and b and c are never reached:
        // 1 + 0 + 0.
        p->whileUpdating = [node] {
            node->removeComponent("a");
            node->removeComponent("b");
            node->removeComponent("c");
        };
    }
    scheduler()->update(0.1f);
    EXPECT_EQ(1u, a->deltas.size() + b->deltas.size() + c->deltas.size());
    // The probes are still readable after removal because their autorelease references remain.
    for (ProbeComponent* p : {a, b, c})
        EXPECT_EQ(nullptr, p->getOwner());

    // An update that clears the table through removeAllComponents.
    ProbeComponent* d = probe("d");
    ProbeComponent* e = probe("e");
    ASSERT_TRUE(node->addComponent(d) && node->addComponent(e));
    node->scheduleUpdate();
    d->whileUpdating = e->whileUpdating = [node] { node->removeAllComponents(); };
    scheduler()->update(0.1f);
    EXPECT_EQ(1u, d->deltas.size() + e->deltas.size());
    EXPECT_EQ(nullptr, node->getComponent("d"));
    EXPECT_EQ(nullptr, node->getComponent("e"));

    // An exit hook that removes another component during removeAll: each
    // component still gets exactly one exit.
    log.clear();
    ProbeComponent* f = probe("f");
    ProbeComponent* g = probe("g");
    ASSERT_TRUE(node->addComponent(f) && node->addComponent(g));
    // The two hooks aim at each other. If f exits first, its hook removes g, whose hook then asks
    // for f again; neither that request nor the outer removal may produce a second exit.
    f->whileExiting = [node] { node->removeComponent("g"); };
    g->whileExiting = [node] { node->removeComponent("f"); };
    node->removeAllComponents();
    EXPECT_EQ(1, countOf("f:exit"));
    EXPECT_EQ(1, countOf("g:exit"));
    node->onExit();
}

TEST_F(ComponentTest, AnUpdateMayReleaseTheLastReferenceToTheOwner)
{
    // The test holds the node's creating reference and gives it up inside the update, so the node
    // must not be touched after the scheduler returns.
    auto* node = new RecordingNode("n");
    auto* c = probe("c");
    ASSERT_TRUE(node->addComponent(c));
    node->onEnter();
    node->scheduleUpdate();
    c->whileUpdating = [node, &c] {
        c->whileUpdating = nullptr;
        node->unscheduleUpdate();
        node->onExit();
        node->release();
    };
    // The owner lives through the pass and goes when it ends.
    scheduler()->update(0.1f);
    // The component came from probe(), so it can still be inspected once its owner is gone.
    EXPECT_EQ(1u, c->deltas.size());
    EXPECT_EQ(1, countOf("c:exit"));
    EXPECT_EQ(nullptr, c->getOwner());
}

TEST_F(ComponentTest, BaseHooksNotifyOnlyAPeerKeepingEngine)
{
    using Seen = std::vector<std::pair<void*, int>>;
    struct Case
    {
        int scriptType;
        bool calledFromScript;
        // Actions expected in the component events: 0 enter, 2 update, 1 exit.
        std::vector<int> actions;
    };
    const Case cases[] = {
        {kScriptTypeLua, false, {}},
        {kScriptTypeJavascript, false, {0, 2, 1}},
        // A call from the script side is not echoed back: the enter only
        // clears the flag, later hooks are sent again.
        {kScriptTypeJavascript, true, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "script type " << c.scriptType << ", from script " << c.calledFromScript);
        // A fresh log, engine and list for each row keep events from one script type out of the
        // next.
        ScriptEngineLog caseLog;
        auto* engine = new RecordingScriptEngine(&caseLog, c.scriptType);
        Seen seen;
        engine->onEvent = [&seen](ScriptEvent* event) {
            if (event->type == kComponentEvent) {
                // This layout belongs to component events only, hence the type check before the
                // casts: the payload names the native object, and its value points to an int
                // holding the action.
                auto* data = static_cast<ScriptObjectData*>(event->data);
                seen.emplace_back(data->nativeObject, *static_cast<int*>(data->value));
            }
        };
        ScriptEngineManager::getInstance()->setScriptEngine(engine);

        // A plain component rather than a probe, so only the base class hooks are at work.
        Component* component = Component::create();
        ASSERT_NE(nullptr, component);
        auto* node = make<RecordingNode>("n");
        // Set right before the add, so that the enter hook is the one to consume it; the check
        // after the add confirms that it was cleared.
        engine->calledFromScript = c.calledFromScript;
        ASSERT_TRUE(node->addComponent(component));
        EXPECT_FALSE(engine->calledFromScript);
        node->onEnter();
        node->scheduleUpdate();
        scheduler()->update(0.1f);
        EXPECT_TRUE(node->removeComponent(component));
        node->onExit();

        Seen expected;
        // For the third row this gives the component with 2, then with 1: update and exit, without
        // the enter.
        for (int action : c.actions)
            expected.emplace_back(component, action);
        EXPECT_EQ(expected, seen);
        EXPECT_TRUE(component->serialize(nullptr));
        // The engine holds a pointer to this row's log and its callback refers to this row's list,
        // so it is taken out before both go out of scope.
        ScriptEngineManager::getInstance()->setScriptEngine(nullptr);
    }
}

// Drives the container directly, with no node or scheduler: visit hands the delta straight to the
// components. On an empty container remove returns false, while removeAll and visit do nothing.
TEST_F(ComponentTest, StandaloneContainerWithoutAnOwner)
{
    ComponentContainer container(nullptr);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_FALSE(container.remove(probe("x")));
    container.removeAll();
    container.visit(0.1f);

    ProbeComponent* x = probe("x");
    ASSERT_TRUE(container.add(x));
    EXPECT_FALSE(container.isEmpty());
    container.visit(0.5f);
    EXPECT_EQ(x->deltas, std::vector<float> {0.5f});
    container.removeAll();
    EXPECT_TRUE(container.isEmpty());
    EXPECT_EQ(1, countOf("x:exit"));
}

} // namespace
} // namespace kite
