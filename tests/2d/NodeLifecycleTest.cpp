// Node life cycle: entering and leaving, cleanup, script notifications,
// per-frame updates and timers through the Director's Scheduler, pausing,
// actions through the action manager, and colour and opacity cascading.

#include "kite/2d/Node.h"

#include "kite/2d/actions/Action.h"
#include "kite/2d/actions/ActionManager.h"
#include "tests/2d/NodeTestSupport.h"
#include "tests/base/RecordingScriptEngine.h"
#include "kite/base/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace {

using test::EventLog;
using test::RecordingNode;
using test::RecordingScriptEngine;
using test::ScriptEngineLog;

// Collects what the life cycle tests share: a script engine that records, a pair of linked nodes
// and access to their logs. Nodes take their script type when they are made, so a test that wants
// script events calls installEngine before makePair.
class NodeLifecycleTest : public test::NodeFixture
{
protected:
    // Installs a recording engine whose node events are written to `log` as
    // "<node name>:lua<action>".
    RecordingScriptEngine* installEngine(EventLog* log, int scriptType = kScriptTypeLua)
    {
        // Whatever `log` is, the engine also records into _engineLog. Tests that pass null read
        // only that record.
        auto* engine = new RecordingScriptEngine(&_engineLog, scriptType);
        engine->onEvent = [log](ScriptEvent* event) {
            // The payload's type depends on the kind of event, so the kind has to be checked
            // before the cast. Other kinds, such as timer events, must not be read as
            // ScriptObjectData.
            if (log && event->type == kNodeEvent) {
                auto* data = static_cast<ScriptObjectData*>(event->data);
                auto* node = static_cast<Node*>(data->nativeObject);
                // The value points to the action number, so an enter of P is written as "P:lua0".
                // The tests below show 0 for enter, 1 for exit, 2 and 3 for the end of the enter
                // transition and the start of the exit one, and 4 for cleanup.
                log->push_back(node->getName() + ":lua" + std::to_string(*static_cast<int*>(data->value)));
            }
        };
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    // A parent P with one child C, both recording into `log`, with native
    // enter and exit callbacks that record too.
    void makePair(EventLog* log)
    {
        parent = make<RecordingNode>("P", log);
        child = make<RecordingNode>("C", log);
        for (RecordingNode* node : {parent, child}) {
            const std::string name = node->getName();
            // The name is captured by value because the local variable ends with each turn of the
            // loop, long before the callback runs. The log is held by pointer and has to outlive
            // the last enter or exit.
            node->setOnEnterCallback([log, name] { log->push_back(name + ":cbEnter"); });
            node->setOnExitCallback([log, name] { log->push_back(name + ":cbExit"); });
        }
        // The parent is not running yet, so this add sends no enter and the log is still empty
        // when makePair returns.
        parent->addChild(child);
    }

    ScriptEngineLog _engineLog;
    // Both stay null until makePair runs; the tests that build their own nodes use local variables
    // instead.
    RecordingNode* parent = nullptr;
    RecordingNode* child = nullptr;
};

// Steps forever; counts its steps.
class NodeLifecycleCountingAction : public Action
{
public:
    // The tag is set at construction so that the look-ups and stops by tag can find the action.
    explicit NodeLifecycleCountingAction(int tag) { setTag(tag); }
    // Never done, so the manager does not drop the action by itself. The numbers of running
    // actions checked below change only through explicit calls.
    bool isDone() const override { return false; }
    void step(float dt) override { ++steps; }
    int steps = 0;
};

// ---- enter, exit, cleanup ---------------------------------------------------

TEST_F(NodeLifecycleTest, EnterAndExitReachTheWholeSubtreeInOrder)
{
    EventLog log;
    makePair(&log);

    // Each node runs its native callback before its children enter and is resumed after them, so C
    // is complete before P's resume appears.
    parent->onEnter();
    EXPECT_EQ(log, (EventLog {"P:enter", "P:cbEnter", "C:enter", "C:cbEnter", "C:resume", "P:resume"}));
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());

    log.clear();
    parent->onExit();
    // The parent is paused before its children exit.
    EXPECT_EQ(log, (EventLog {"P:exit", "P:cbExit", "P:pause", "C:exit", "C:cbExit", "C:pause"}));
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());
}

TEST_F(NodeLifecycleTest, LuaNotificationsArriveChildrenFirst)
{
    EventLog log;
    // Must come before makePair: the nodes pick up the Lua type when they are made, and without it
    // no "lua" entry would appear.
    installEngine(&log);
    makePair(&log);
    EXPECT_EQ(parent->scriptType(), kScriptTypeLua);

    parent->onEnter();
    // A node's notification is the last step of its enter, after the pass over its children, so
    // lua0 of C comes before lua0 of P. The other three notices below follow the same rule.
    EXPECT_EQ(log, (EventLog {"P:enter", "P:cbEnter", "C:enter", "C:cbEnter", "C:resume", "C:lua0", "P:resume", "P:lua0"}));

    log.clear();
    parent->onEnterTransitionDidFinish();
    EXPECT_EQ(log, (EventLog {"P:enterDone", "C:enterDone", "C:lua2", "P:lua2"}));
    EXPECT_TRUE(child->enterTransitionFinished());

    log.clear();
    parent->onExitTransitionDidStart();
    EXPECT_EQ(log, (EventLog {"P:exitStart", "C:exitStart", "C:lua3", "P:lua3"}));

    log.clear();
    parent->onExit();
    EXPECT_EQ(log, (EventLog {"P:exit", "P:cbExit", "P:pause", "C:exit", "C:cbExit", "C:pause", "C:lua1", "P:lua1"}));
}

TEST_F(NodeLifecycleTest, NodesMadeWithoutAnEngineSendNoScriptEvents)
{
    EventLog log;
    makePair(&log);
    // The order of these two calls is turned round on purpose. The engine comes too late for nodes
    // that already exist, so their type stays kScriptTypeNone and not even the cleanup reaches it.
    installEngine(&log);
    parent->onEnter();
    parent->onExit();
    parent->cleanup();
    EXPECT_EQ(parent->scriptType(), kScriptTypeNone);
    EXPECT_TRUE(_engineLog.events.empty());
}

TEST_F(NodeLifecycleTest, PeerKeepingEngineCanTakeOverTheEnter)
{
    EventLog log;
    // For this script type the event is sent right after the native callback and before the
    // children enter, and the engine's result decides whether the native enter goes on.
    RecordingScriptEngine* engine = installEngine(&log, 2);
    makePair(&log);

    // The engine handles the event: the native enter stops after the callback.
    engine->result = 1;
    parent->onEnter();
    EXPECT_EQ(log, (EventLog {"P:enter", "P:cbEnter", "P:lua0"}));
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());

    // Not handled: the enter runs in full, with no Lua notification after it.
    engine->result = 0;
    log.clear();
    parent->onEnter();
    // With 0 each lua0 still stands directly behind the callback and occurs only once: the
    // notification that a Lua node gets at the end of its enter is not sent here.
    EXPECT_EQ(log, (EventLog {"P:enter", "P:cbEnter", "P:lua0", "C:enter", "C:cbEnter", "C:lua0", "C:resume", "P:resume"}));
    EXPECT_TRUE(parent->isRunning());
    parent->onExit();
}

TEST_F(NodeLifecycleTest, RemovingARunningChildExitsCleansUpThenReleases)
{
    EventLog log;
    installEngine(&log);
    // Made without a log, so that the root's own events do not mix with those of the child.
    auto* root = make<RecordingNode>("R");
    root->onEnter();
    // The same log is passed twice, for events and for the name written on destruction. The
    // closing "C" therefore shows where the destructor runs in the sequence.
    auto* child = new RecordingNode("C", &log, &log);
    root->addChild(child);
    // Leaves the parent's reference as the last one, so the removal below ends with the
    // destruction of the child.
    child->release();
    EXPECT_TRUE(child->isRunning());

    log.clear();
    root->removeChild(child, true);
    // The order matters: the child leaves and cleans up while it is still alive, and only then is
    // it released. Each script notice follows the native step it reports.
    EXPECT_EQ(log, (EventLog {"C:exitStart", "C:lua3", "C:exit", "C:pause", "C:lua1", "C:cleanup", "C:lua4", "C"}));
    root->onExit();
}

TEST_F(NodeLifecycleTest, RemovingWithoutCleanupKeepsTimersForALaterEnter)
{
    auto* root = make<RecordingNode>("R");
    auto* child = make<RecordingNode>("C");
    root->addChild(child);
    root->onEnter();
    // The steps below use 0.1, 0.2 and 0.3, so the recorded values tell which update reached the
    // child.
    child->scheduleUpdate();

    root->removeChild(child, false);
    scheduler()->update(0.1f);
    EXPECT_TRUE(child->updates.empty()); // exited: paused, not removed

    // Entering again resumes the timer that the exit only paused, so 0.2 arrives without a new
    // scheduleUpdate.
    root->addChild(child);
    scheduler()->update(0.2f);
    EXPECT_EQ(child->updates, std::vector<float> {0.2f});

    // With cleanup the timer is removed from the Scheduler, so the enter that follows has nothing
    // to resume and 0.3 is never seen.
    root->removeChild(child, true);
    root->addChild(child);
    scheduler()->update(0.3f);
    EXPECT_EQ(child->updates, std::vector<float> {0.2f}); // cleanup removed it for good
    root->onExit();
}

TEST_F(NodeLifecycleTest, ChildAddedToARunningParentEntersAndFinishesOnce)
{
    EventLog log;
    auto* root = make<RecordingNode>("R", &log);
    root->onEnter();
    // The root runs but has not finished its transition, so this child enters now and gets its
    // "enterDone" from the root's own pass on the next line. A child added after that gets both
    // notices from addChild.
    root->addChild(make<RecordingNode>("early", &log));
    root->onEnterTransitionDidFinish();
    log.clear();
    root->addChild(make<RecordingNode>("late", &log));
    EXPECT_EQ(log, (EventLog {"late:enter", "late:resume", "late:enterDone"}));
    root->onExit();

    // A child added during its parent's enter gets both notices once, from the parent's own pass.
    log.clear();
    auto* host = make<RecordingNode>("H", &log);
    // The callback runs before the host counts as running, so the add does not send the enter
    // itself. The host's pass over its children, which follows the callback, does it; if both did,
    // the guest would enter twice.
    host->setOnEnterCallback([this, host, &log] { host->addChild(make<RecordingNode>("guest", &log)); });
    host->onEnter();
    host->onEnterTransitionDidFinish();
    EXPECT_EQ(log, (EventLog {"H:enter", "guest:enter", "guest:resume", "H:resume", "H:enterDone", "guest:enterDone"}));
    host->onExit();
}

TEST_F(NodeLifecycleTest, CleanupStopsActionsAndTimersAndTellsTheScripts)
{
    installEngine(nullptr);
    auto* node = make<RecordingNode>("n");
    auto* child = make<RecordingNode>("c");
    node->addChild(child);
    node->onEnter();
    node->scheduleUpdate();
    child->schedule(test::tickSelector());
    // The test's reference is dropped right after runAction, so the running action is kept only by
    // those who run it. Once the cleanup has stopped it, the pointer must not be used.
    auto* action = new NodeLifecycleCountingAction(1);
    node->runAction(action);
    action->release();

    node->cleanup();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // Two updates are needed, because a selector timer uses its first update to start its clock.
    // After a single one, ticks would be empty even if the timer had survived.
    scheduler()->update(0.1f);
    scheduler()->update(0.1f);
    EXPECT_TRUE(node->updates.empty());
    EXPECT_TRUE(child->ticks.empty());

    // Kind 0, action 4, for the node and then its child.
    std::vector<std::pair<void*, int>> cleanups;
    // The enter has put node events into the log as well, so the list is narrowed down to the
    // cleanups.
    for (const auto& e : _engineLog.events)
        if (e.type == kNodeEvent && e.action == kNodeOnCleanup)
            cleanups.emplace_back(e.nativeObject, e.action);
    // Cleanup tells the node first and then its child, the reverse of enter and exit, where the
    // children's notices come first.
    EXPECT_EQ(cleanups, (std::vector<std::pair<void*, int>> {{node, 4}, {child, 4}}));
    node->onExit();
}

// ---- scheduling -----------------------------------------------------------------

TEST_F(NodeLifecycleTest, ScheduleUpdateWaitsUntilTheNodeEnters)
{
    auto* node = make<RecordingNode>("n");
    // The node is not running, so the update is registered but paused, and the 0.1 step is lost
    // rather than saved up for later.
    node->scheduleUpdate();
    scheduler()->update(0.1f);
    EXPECT_TRUE(node->updates.empty());

    node->onEnter();
    scheduler()->update(0.25f);
    EXPECT_EQ(node->updates, std::vector<float> {0.25f});

    node->onExit();
    scheduler()->update(0.5f);
    EXPECT_EQ(node->updates, std::vector<float> {0.25f});

    // The registration outlives the exit: 0.75 arrives after the second enter without scheduling
    // again. The 0.5 step in between is not made up for, and 1.0 comes after the removal.
    node->onEnter();
    scheduler()->update(0.75f);
    node->unscheduleUpdate();
    scheduler()->update(1.0f);
    EXPECT_EQ(node->updates, (std::vector<float> {0.25f, 0.75f}));
    node->onExit();
}

TEST_F(NodeLifecycleTest, UpdatePriorityOrdersNodes)
{
    std::vector<std::string> order;
    // Both nodes write into one shared list, which shows the order between nodes; a list kept by
    // each node could not.
    class OrderNode : public Node
    {
    public:
        OrderNode(std::string n, std::vector<std::string>* o)
            : name(std::move(n))
            , out(o)
        {}
        void update(float) override { out->push_back(name); }
        std::string name;
        std::vector<std::string>* out;
    };
    auto* late = make<OrderNode>("late", &order);
    auto* early = make<OrderNode>("early", &order);
    late->onEnter();
    early->onEnter();
    // late enters and is scheduled first, so only the priority can put it last. Lower numbers run
    // first, so -5 goes before 5.
    late->scheduleUpdateWithPriority(5);
    early->scheduleUpdateWithPriority(-5);
    scheduler()->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string> {"early", "late"}));
    late->onExit();
    early->onExit();
}

TEST_F(NodeLifecycleTest, SelectorTimersRunWhileTheNodeRuns)
{
    auto* node = make<RecordingNode>("n");
    node->schedule(test::tickSelector()); // every frame, made paused
    scheduler()->update(0.1f);
    scheduler()->update(0.1f);
    EXPECT_TRUE(node->ticks.empty());

    node->onEnter();
    // A repeat of 1 means one run more than the first, hence two in all. The five updates below
    // would leave room for four, so the limit and not the time ends it.
    node->schedule(test::tockSelector(), 0.0f, 1, 0.0f); // two runs in all
    for (int i = 0; i < 5; ++i)
        scheduler()->update(0.2f);
    EXPECT_EQ(node->ticks.size(), 4u); // the first update after set-up only starts the clock
    EXPECT_EQ(node->tocks.size(), 2u);
    // This question is about callbacks scheduled under a string key. The selector timer is running
    // at this point and still does not count.
    EXPECT_FALSE(node->isScheduled("tick"));

    // A null selector is ignored and must not disturb the tick timer, which the next line then
    // stops.
    node->unschedule(nullptr);
    node->unschedule(test::tickSelector());
    scheduler()->update(0.2f);
    EXPECT_EQ(node->ticks.size(), 4u);

    node->schedule(test::tickSelector(), 0.0f);
    node->scheduleUpdate();
    // Has to remove both kinds at once, the selector timer and the per-frame update. The two
    // updates that follow would give the timer time to start its clock and tick once if it were
    // still there.
    node->unscheduleAllCallbacks();
    scheduler()->update(0.2f);
    scheduler()->update(0.2f);
    EXPECT_EQ(node->ticks.size(), 4u);
    EXPECT_TRUE(node->updates.empty());
    node->onExit();
}

TEST_F(NodeLifecycleTest, PauseAndResumeCoverOnlyTheNodeItself)
{
    auto* node = make<RecordingNode>("n");
    auto* child = make<RecordingNode>("c");
    node->addChild(child);
    node->onEnter();
    node->scheduleUpdate();
    child->scheduleUpdate();
    auto* action = new NodeLifecycleCountingAction(3);
    node->runAction(action);
    action->release();

    // Holds back the node's update and its action but does not pass on to the child, which gets
    // its update from the same step.
    node->pause();
    scheduler()->update(0.1f);
    EXPECT_TRUE(node->updates.empty());
    EXPECT_EQ(action->steps, 0);
    EXPECT_EQ(child->updates.size(), 1u);

    node->resume();
    scheduler()->update(0.1f);
    EXPECT_EQ(node->updates.size(), 1u);
    EXPECT_EQ(action->steps, 1);
    // Drops the reference that kept the action alive, so action->steps is read before this and not
    // after.
    node->stopAllActions();
    node->onExit();
}

TEST_F(NodeLifecycleTest, ScriptUpdateHandlerIsCalledAndReleased)
{
    installEngine(nullptr);
    auto* node = make<RecordingNode>("n");
    node->onEnter();
    node->scheduleUpdateWithPriorityLua(11, 0);
    // A node holds one script handler at a time. Scheduling 12 replaces 11, which has to be handed
    // back to the engine or it would stay registered there.
    node->scheduleUpdateWithPriorityLua(12, 0);
    EXPECT_EQ(_engineLog.removedHandlers, std::vector<int> {11});
    EXPECT_EQ(node->updateScriptHandler(), 12);

    // The enter was recorded too; clearing it lets the next check count just the one event of the
    // update.
    _engineLog.events.clear();
    scheduler()->update(0.5f);
    ASSERT_EQ(_engineLog.events.size(), 1u);
    EXPECT_EQ(_engineLog.events[0].type, kScheduleEvent);
    EXPECT_EQ(_engineLog.events[0].handler, 12);
    EXPECT_FLOAT_EQ(_engineLog.events[0].elapsed, 0.5f);
    EXPECT_EQ(_engineLog.events[0].node, nullptr);
    // The native update runs in the same step with the same time, so the script handler adds to it
    // and does not replace it.
    EXPECT_EQ(node->updates, std::vector<float> {0.5f});

    node->unscheduleUpdate();
    EXPECT_EQ(_engineLog.removedHandlers, (std::vector<int> {11, 12}));
    EXPECT_EQ(node->updateScriptHandler(), 0);
    node->onExit();

    // The destructor frees a handler still held.
    auto* doomed = new RecordingNode("d");
    doomed->scheduleUpdateWithPriorityLua(13, 0);
    doomed->release();
    EXPECT_EQ(_engineLog.removedHandlers, (std::vector<int> {11, 12, 13}));
}

TEST_F(NodeLifecycleTest, ChangingTheSchedulerMovesNothingAlong)
{
    auto* node = make<RecordingNode>("n");
    node->onEnter();
    node->scheduleUpdate();

    auto* own = new Scheduler();
    // The node retains the new Scheduler, giving a count of 2 with the test's reference, and is
    // removed from the old one. Its update is not carried over, so it has to be scheduled again
    // below.
    node->setScheduler(own);
    EXPECT_EQ(own->getReferenceCount(), 2u);
    EXPECT_EQ(node->getScheduler(), own);
    scheduler()->update(0.1f);
    EXPECT_TRUE(node->updates.empty()); // removed from the Director's Scheduler

    node->scheduleUpdate();
    own->update(0.3f);
    EXPECT_EQ(node->updates, std::vector<float> {0.3f});

    // Changing back releases own and also removes the node's update from it. The extra own->update
    // below would otherwise add a second entry.
    node->setScheduler(scheduler());
    EXPECT_EQ(own->getReferenceCount(), 1u);
    own->update(0.3f);
    EXPECT_EQ(node->updates.size(), 1u);
    own->release();
    node->onExit();
}

// ---- actions --------------------------------------------------------------------------

TEST_F(NodeLifecycleTest, ActionsRunThroughTheActionManager)
{
    auto* node = make<RecordingNode>("n");
    auto* first = new NodeLifecycleCountingAction(1);
    // Two actions share the tag 2 so that "the first with this tag" and "all with this tag" can be
    // told apart.
    auto* second = new NodeLifecycleCountingAction(2);
    auto* third = new NodeLifecycleCountingAction(2);
    EXPECT_EQ(node->runAction(first), first);
    node->runAction(second);
    node->runAction(third);
    for (Action* a : {first, second, third})
        a->release();
    EXPECT_EQ(first->getTarget(), node);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3);
    EXPECT_EQ(node->getActionByTag(2), second);
    EXPECT_EQ(node->getActionByTag(7), nullptr);

    // Not running yet: the actions wait.
    scheduler()->update(0.1f);
    EXPECT_EQ(first->steps, 0);
    node->onEnter();
    scheduler()->update(0.1f);
    EXPECT_EQ(first->steps, 1);

    // Nothing in this test holds a reference to first any more, so it is not read after being
    // stopped.
    node->stopAction(first);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    // Stops only the first match: second goes and third, with the same tag, is found next.
    node->stopActionByTag(2);
    EXPECT_EQ(node->getActionByTag(2), third);
    // runAction returns the action it was given, so the reference from new can be released in the
    // same statement. Tag 2 now has two actions again, so the next call has to remove more than
    // one.
    node->runAction(new NodeLifecycleCountingAction(2))->release();
    node->stopAllActionsByTag(2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    node->runAction(new NodeLifecycleCountingAction(5))->release();
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    // A new manager takes over: the old one forgets the node.
    node->runAction(new NodeLifecycleCountingAction(6))->release();
    auto* own = new ActionManager();
    // Kept so that the node can be given back its first manager before own is released.
    ActionManager* directors = node->getActionManager();
    node->setActionManager(own);
    EXPECT_EQ(directors->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->setActionManager(directors);
    own->release();
    node->onExit();
}

// ---- colour and opacity ---------------------------------------------------------------------

TEST_F(NodeLifecycleTest, OpacityCascadesOnlyWhenEnabled)
{
    auto* parent = make<RecordingNode>("p");
    auto* child = make<RecordingNode>("c");
    parent->addChild(child);

    parent->setOpacity(200);
    EXPECT_EQ(parent->getDisplayedOpacity(), 200);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);

    // Enabling the cascade passes the value 200 on at once; the parent's opacity does not have to
    // be set again.
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    child->setOpacity(200);
    // The cascade changes only the displayed value. The node's own 200 is kept, and is what it
    // shows again when the cascade ends.
    EXPECT_EQ(child->getOpacity(), 200);
    EXPECT_EQ(child->getDisplayedOpacity(), 156); // 200 x 200 / 255 = 156.9, truncated

    // A newly added child takes the cascaded value at once.
    auto* late = make<RecordingNode>("late");
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedOpacity(), 200);

    // The children fall back to their own values, 200 for child and 255 for late, while the parent
    // keeps showing its 200.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(parent->getDisplayedOpacity(), 200);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    EXPECT_EQ(late->getDisplayedOpacity(), 255);
    EXPECT_GT(child->colorUpdates, 0);
}

TEST_F(NodeLifecycleTest, ColourCascadesPerChannelAndStopsAtNonCascadingNodes)
{
    auto* parent = make<RecordingNode>("p");
    auto* child = make<RecordingNode>("c");
    auto* grandchild = make<RecordingNode>("g");
    parent->addChild(child);
    child->addChild(grandchild);
    child->setColor(Color3B(100, 200, 50));

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(128, 255, 0));
    // Each channel is own x parent / 255, truncated: 100 x 128 / 255 = 50.2 gives 50, 200 x 255 /
    // 255 stays 200, and 50 x 0 gives 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(50, 200, 0));
    EXPECT_EQ(grandchild->getDisplayedColor(), Color3B::WHITE); // the child does not cascade

    child->setCascadeColorEnabled(true);
    // A node passes on its displayed colour, not its own. The white grandchild therefore shows
    // (50, 200, 0), which already includes the parent's share, and not (100, 200, 50).
    EXPECT_EQ(grandchild->getDisplayedColor(), Color3B(50, 200, 0));

    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 255, 0));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 200, 50));
    EXPECT_EQ(child->getColor(), Color3B(100, 200, 50));
    // The child still cascades, so its return to its own colour goes one level further down.
    EXPECT_EQ(grandchild->getDisplayedColor(), Color3B(100, 200, 50));

    EXPECT_FALSE(parent->isOpacityModifyRGB());
    // The setter has no effect on this node; the flag still reads false afterwards.
    parent->setOpacityModifyRGB(true);
    EXPECT_FALSE(parent->isOpacityModifyRGB());
}

// ---- physics hooks without a body ---------------------------------------------------------------

TEST_F(NodeLifecycleTest, BodyUpdatePassLeavesTheMarksForTheVisit)
{
    auto* parent = make<RecordingNode>("p");
    auto* child = make<RecordingNode>("c");
    parent->addChild(child);
    parent->setPhysicsBody(nullptr);
    EXPECT_EQ(parent->getPhysicsBody(), nullptr);
    parent->setPosition(4, 0);
    child->setPosition(0, 3);

    // This pass brings the matrices up to date, (4, 0) plus (0, 3) giving (4, 3), but must not
    // clear the marks. If it did, the visit would take the nodes for unchanged and send flags
    // without the transform bit.
    parent->updatePhysicsBodyTransform(Mat4::IDENTITY, 0, 1.0f, 1.0f);
    EXPECT_TRUE(test::matricesNear(child->modelView(), test::translation(4, 3)));
    EXPECT_TRUE(parent->transformChanged());
    EXPECT_TRUE(child->transformChanged());

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // Tests the one bit, because a first visit also reports the content size that new nodes start
    // with.
    EXPECT_TRUE(parent->lastFlags & Node::VISIT_TRANSFORM_DIRTY);
    EXPECT_TRUE(child->lastFlags & Node::VISIT_TRANSFORM_DIRTY);
    EXPECT_FALSE(child->transformChanged());
    EXPECT_EQ(parent->physicsBodyCount(), 0);
}

} // namespace
} // namespace kite
