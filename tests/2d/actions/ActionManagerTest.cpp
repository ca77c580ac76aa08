// The action manager: per-target lists, the frame step, pausing, and the
// removals and additions that actions make while they are being stepped.

#include "kite/2d/actions/ActionManager.h"

#include "kite/2d/actions/Action.h"
#include "kite/2d/Node.h"
#include "kite/base/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kite {
namespace {

// What the test actions report, in the order it happens.
struct ActionManagerJournal
{
    // Entries are a letter and an id: "a" for started, "s" for a step begun, "e" for that step
    // ended, "x" for stopped and "d" for destroyed. So "s1", "e1", "d1" means that action 1
    // outlived its own step.
    std::vector<std::string> events;
    void add(const std::string& what, int id) { events.push_back(what + std::to_string(id)); }
    // The events with the given prefix, e.g. all steps "s1", "s2", ...
    std::vector<std::string> only(char kind) const
    {
        // Relative order is kept. Reading the first character is valid because add puts at least
        // the digits of the id into an event.
        std::vector<std::string> picked;
        for (const std::string& e : events)
            if (e[0] == kind)
                picked.push_back(e);
        return picked;
    }
};

// Counts its calls and reports done after a given number of steps (never
// when that number is negative). `onStep` runs inside the step, after it has
// been counted: that is where the tests call back into the manager.
class CountingAction : public Action
{
public:
    // The journal is borrowed and must outlive the action, whose destructor still writes to it.
    CountingAction(int id, int finishAfter, ActionManagerJournal* journal)
        : _id(id)
        , _finishAfter(finishAfter)
        , _journal(journal)
    {
    }

    // Makes the moment of the last release visible, which is how the tests tell a removal that
    // frees at once from one that waits for a step to end.
    ~CountingAction() override { _journal->add("d", _id); }

    CountingAction* clone() const override { return nullptr; }
    // A limit of 0 would be done before the first step, and a negative one is never done. With 2,
    // the action reports done once its second step has been counted.
    bool isDone() const override { return _finishAfter >= 0 && steps >= _finishAfter; }

    void startWithTarget(Node* target) override
    {
        ++starts;
        Action::startWithTarget(target);
        _journal->add("a", _id);
    }

    // The stop is logged and the base class has finished its part before the callback runs, so a
    // callback that removes the action acts on one already stopped. The callback is copied first,
    // as in step.
    void stop() override
    {
        ++stops;
        _journal->add("x", _id);
        Action::stop();
        std::function<void(CountingAction*)> callback = onStop;
        if (callback)
            callback(this);
    }

    void step(float dt) override
    {
        // Counted before the callback, so an action that reaches its limit in this step already
        // reports done while the callback runs.
        ++steps;
        lastDt = dt;
        _journal->add("s", _id);
        // A copy, so that a callback may replace itself.
        std::function<void(CountingAction*)> callback = onStep;
        if (callback)
            callback(this);
        // Still alive and readable after whatever the callback removed.
        _journal->add("e", _id);
    }

    int id() const { return _id; }
    // Changes the limit of an action that is already listed. The count of steps made so far is
    // kept.
    void finishAfterSteps(int steps) { _finishAfter = steps; }

    int starts = 0;
    int steps = 0;
    int stops = 0;
    float lastDt = 0.0f;
    std::function<void(CountingAction*)> onStep;
    std::function<void(CountingAction*)> onStop;

private:
    int _id;
    int _finishAfter;
    ActionManagerJournal* _journal;
};

// A node whose destruction can be observed and can run code.
class ProbeNode : public Node
{
public:
    // Initialised here, so that a plain new gives a usable node whose one reference belongs to the
    // caller.
    ProbeNode() { init(); }
    // Runs before the Node part is destroyed. The callbacks capture locals of a test by reference,
    // so the node has to be destroyed before those locals go out of scope.
    ~ProbeNode() override
    {
        if (onDestroy)
            onDestroy();
    }
    std::function<void()> onDestroy;
};

// Drives an ActionManager by hand: a test adds actions to nodes, calls update once per simulated
// frame and compares the journal with the expected events. Callbacks set on an action run inside
// its step or stop, which lets a test change the manager in the middle of its walk. Reference
// counts are part of what is checked, so it matters who holds what: the fixture keeps the creation
// reference of nodes from makeNode, while an action from run belongs to the manager alone.
class ActionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { manager = new ActionManager(); }

    void TearDown() override
    {
        // Released before the nodes, so that the entries let go of their targets first. The
        // journal is a member and still exists while the destroyed actions write to it.
        manager->release();
        for (Node* node : nodes)
            node->release();
    }

    // The node starts with one reference, held by the fixture until TearDown. A count of 1 later
    // in a test therefore means that no entry or action holds it any more.
    ProbeNode* makeNode()
    {
        ProbeNode* node = new ProbeNode();
        nodes.push_back(node);
        return node;
    }

    // Adds a new action and hands the only reference to the manager.
    CountingAction* run(int id, Node* target, int finishAfter = -1, bool paused = false)
    {
        CountingAction* action = new CountingAction(id, finishAfter, &journal);
        manager->addAction(action, target, paused);
        // The returned pointer stays valid only while something else holds the action. After a
        // test has it removed or finished, it must not be used again.
        action->release();
        return action;
    }

    // The caller owns the reference and has to release it. Tests use this when the action must
    // outlive its place in a list.
    CountingAction* detached(int id, int finishAfter = -1)
    {
        return new CountingAction(id, finishAfter, &journal);
    }

    std::vector<std::string> steps() const { return journal.only('s'); }

    ActionManager* manager = nullptr;
    std::vector<Node*> nodes;
    ActionManagerJournal journal;
};

using Events = std::vector<std::string>;

// The references an action holds on the node it runs on (its target and its
// original target); the manager's entry holds one more.
constexpr uint32_t kActionHolds = 2;

TEST_F(ActionManagerTest, AddRetainsActionAndTargetAndStartsTheAction)
{
    Node* node = makeNode();
    const uint32_t nodeRefs = node->getReferenceCount();
    CountingAction* action = detached(1);

    manager->addAction(action, node, false);

    EXPECT_EQ(action->getReferenceCount(), 2u);
    EXPECT_EQ(node->getReferenceCount(), nodeRefs + 1 + kActionHolds);
    EXPECT_EQ(action->starts, 1);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(action->getOriginalTarget(), node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);

    // A second action on the same target shares the one entry and reference.
    run(2, node);
    // From a start of 1 the node goes to 4 with the first action (one for the entry, two for the
    // action) and to 6 with the second, which brings only its own two.
    EXPECT_EQ(node->getReferenceCount(), nodeRefs + 1 + 2 * kActionHolds);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);

    manager->removeAction(action);
    EXPECT_EQ(action->getReferenceCount(), 1u);
    EXPECT_EQ(action->stops, 0) << "removal never stops an action";
    EXPECT_EQ(action->getTarget(), node);
    // Removal neither stops the action nor clears its target, so the node's count stays at 6 while
    // the test still owns the action.
    EXPECT_EQ(node->getReferenceCount(), nodeRefs + 1 + 2 * kActionHolds);

    manager->removeAllActionsFromTarget(node);
    // The second action is destroyed and gives back two references and the entry one, so 6 becomes
    // 3. The last two go when the test releases the first action.
    EXPECT_EQ(node->getReferenceCount(), nodeRefs + kActionHolds)
        << "the last action gone, the entry releases the target; the removed action still holds it";
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    action->release();
    EXPECT_EQ(node->getReferenceCount(), nodeRefs);
}

TEST_F(ActionManagerTest, NullArgumentsAndUnknownTargetsDoNothing)
{
    Node* node = makeNode();
    Node* stranger = makeNode();
    CountingAction* action = detached(1);

    manager->addAction(nullptr, node, false);
    // Refused before anything is started or retained, which the next two checks confirm.
    manager->addAction(action, nullptr, false);
    EXPECT_EQ(action->starts, 0);
    EXPECT_EQ(action->getReferenceCount(), 1u);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);

    manager->removeAction(nullptr);
    manager->removeAction(action); // original target null: no entry
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(stranger);
    manager->removeActionByTag(1, stranger);
    manager->removeAllActionsByTag(1, nullptr);
    manager->pauseTarget(nullptr);
    manager->resumeTarget(stranger);
    EXPECT_EQ(manager->getActionByTag(-1, nullptr), nullptr);
    EXPECT_EQ(manager->getActionByTag(-1, stranger), nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nullptr), 0);

    // An action that is not in its original target's list is not removed
    // from that list by mistake.
    run(2, node);
    // Started by hand, the action points at the node without being in its list. The removal finds
    // an entry for that node but not this action, and must leave action 2 alone.
    action->startWithTarget(node);
    manager->removeAction(action);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    action->release();
}

TEST_F(ActionManagerTest, UpdateStepsTargetsInCreationOrderAndActionsInListOrder)
{
    Node* a = makeNode();
    Node* b = makeNode();
    Node* c = makeNode();
    // The order of entries comes from the first action added for a target, not from when the nodes
    // were made. Here that gives b, a, c, and actions 1 and 3 both run under b before anything of
    // a.
    run(1, b);
    run(2, a);
    run(3, b);
    CountingAction* fourth = run(4, c);
    run(5, a);

    manager->update(0.25f);

    EXPECT_EQ(steps(), (Events {"s1", "s3", "s2", "s5", "s4"}));
    EXPECT_FLOAT_EQ(fourth->lastDt, 0.25f);

    // Deleting the first entry keeps the order of the others.
    manager->removeAllActionsFromTarget(b);
    journal.events.clear();
    manager->update(0.5f);
    EXPECT_EQ(steps(), (Events {"s2", "s5", "s4"}));
}

TEST_F(ActionManagerTest, FinishedActionIsStoppedAndRemovedInTheFrameItFinishes)
{
    ProbeNode* node = new ProbeNode();
    bool nodeDestroyed = false;
    node->onDestroy = [&] { nodeDestroyed = true; };
    // Limits of 2 and 3 make the actions end in different frames, so the list shrinks once while
    // an action still follows and once to nothing.
    CountingAction* shortOne = run(1, node, 2);
    CountingAction* longOne = run(2, node, 3);
    node->release(); // the entry holds the node now

    manager->update(0.1f);
    EXPECT_EQ(shortOne->stops, 0);

    // Action 1 finishes and is freed within this call, so shortOne must not be used afterwards.
    // Action 2 is still stepped in the same frame although it moved down one place.
    manager->update(0.1f);
    EXPECT_EQ(journal.only('x'), Events {"x1"});
    EXPECT_EQ(journal.only('d'), Events {"d1"}) << "stopped, removed and released in frame 2";
    EXPECT_EQ(longOne->getTarget(), node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    EXPECT_FALSE(nodeDestroyed);

    manager->update(0.1f);
    EXPECT_EQ(journal.only('x'), (Events {"x1", "x2"}));
    EXPECT_TRUE(nodeDestroyed) << "the target goes with its last action";
    EXPECT_EQ(steps(), (Events {"s1", "s2", "s1", "s2", "s2"}));
}

TEST_F(ActionManagerTest, PausedEntriesAreSkippedAndKeepTheirFlag)
{
    Node* node = makeNode();
    CountingAction* first = run(1, node, -1, /*paused=*/true);

    manager->update(0.1f);
    EXPECT_EQ(first->steps, 0) << "a node that is not running gets a paused entry";

    // An existing entry keeps its paused flag whatever addAction is told.
    CountingAction* second = run(2, node, -1, /*paused=*/false);
    manager->update(0.1f);
    EXPECT_EQ(second->steps, 0);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2) << "paused actions are counted";

    // The flag belongs to the entry, so one call lets both actions run.
    manager->resumeTarget(node);
    manager->update(0.1f);
    EXPECT_EQ(first->steps, 1);
    EXPECT_EQ(second->steps, 1);

    manager->pauseTarget(node);
    manager->update(0.1f);
    EXPECT_EQ(first->steps, 1);
}

TEST_F(ActionManagerTest, PauseIsNotRememberedForATargetWithoutActions)
{
    Node* node = makeNode();
    // There is no entry yet to carry the flag, so the call leaves no trace and the action added
    // next runs.
    manager->pauseTarget(node);
    CountingAction* action = run(1, node);
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 1);

    // Nor does a pause survive the entry: once emptied, the next entry takes
    // the flag it is created with.
    manager->pauseTarget(node);
    manager->removeAllActionsFromTarget(node);
    action = run(2, node);
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 1);
}

TEST_F(ActionManagerTest, ActionRemovingItselfIsReleasedAfterItsStepAndTheNextOneStillRuns)
{
    Node* node = makeNode();
    CountingAction* self = run(1, node, /*finishAfter=*/1);
    run(2, node);
    run(3, node);
    // The limit of 1 makes the action done in the very step that removes it. It must not also go
    // through the stop that a finished action gets, so no "x1" is expected.
    self->onStep = [this](CountingAction* a) { manager->removeAction(a); };

    manager->update(0.1f);

    // Removed during its own step: not stopped although it reports done,
    // still alive to end its step, destroyed right after it.
    EXPECT_EQ(journal.events, (Events {"a1", "a2", "a3", "s1", "e1", "d1", "s2", "e2", "s3", "e3"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
}

TEST_F(ActionManagerTest, RemovingOtherActionsOfTheSameTargetDuringAStep)
{
    // Each case: which action (by list position) removes which, and the steps
    // seen in that frame. No action may be skipped or stepped twice.
    struct Case
    {
        int remover;
        int removed;
        Events expectedSteps;
    };
    // Positions count from 1. In the first case action 2 removes action 1, the list becomes 2, 3,
    // 4 and action 2 moves from index 1 to index 0. The walk has to move back with it, or action 3
    // would be skipped. In the second case action 3 leaves before the walk reaches it.
    const Case cases[] = {
        {2, 1, {"s1", "s2", "s3", "s4"}}, // an earlier one: the later ones move down
        {1, 3, {"s1", "s2", "s4"}}, // a later one: never stepped
        {2, 2, {"s1", "s2", "s3", "s4"}}, // itself
        {4, 1, {"s1", "s2", "s3", "s4"}}, // an earlier one, from the last place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.remover) + " removes " + std::to_string(c.removed));
        journal.events.clear();
        Node* node = makeNode();
        std::vector<CountingAction*> actions;
        for (int id = 1; id <= 4; ++id)
            actions.push_back(run(id, node));
        CountingAction* victim = actions[c.removed - 1];
        // The victim is captured by value as a plain pointer, which does not keep it alive.
        actions[c.remover - 1]->onStep = [this, victim](CountingAction*) { manager->removeAction(victim); };

        manager->update(0.1f);

        EXPECT_EQ(steps(), c.expectedSteps);
        EXPECT_EQ(journal.only('x'), Events {});
        EXPECT_EQ(journal.only('d'), Events {"d" + std::to_string(c.removed)});
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 3);

        journal.events.clear();
        // The victim has been freed, so the callback must not run with its pointer again. When an
        // action removed itself there is nothing to reset, and touching it would read freed
        // memory.
        if (c.remover != c.removed)
            actions[c.remover - 1]->onStep = nullptr;
        manager->update(0.1f);
        EXPECT_EQ(steps().size(), 3u);
        // Empties this node's entry so that the next case steps only its own actions.
        manager->removeAllActionsFromTarget(node);
    }
}

TEST_F(ActionManagerTest, RemovingAllActionsOfTheTargetBeingStepped)
{
    ProbeNode* node = new ProbeNode();
    bool nodeDestroyed = false;
    node->onDestroy = [&] { nodeDestroyed = true; };
    CountingAction* first = run(1, node);
    run(2, node);
    node->release();
    uint32_t refsDuringStep = 0;
    // With the test's reference gone, the node is held five times: once by the entry and twice by
    // each action. Removing everything destroys action 2 at once and leaves three. Action 1 is
    // kept until its step ends, which is why "d2" comes before "d1".
    first->onStep = [&](CountingAction*) {
        manager->removeAllActionsFromTarget(node);
        refsDuringStep = node->getReferenceCount();
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    };

    manager->update(0.1f);

    EXPECT_EQ(refsDuringStep, 1u + kActionHolds)
        << "the emptied entry (and the action being stepped) keep the target until its steps end";
    EXPECT_EQ(steps(), Events {"s1"});
    EXPECT_EQ(journal.only('x'), Events {});
    EXPECT_TRUE(nodeDestroyed) << "the entry is deleted after its steps";
    EXPECT_EQ(journal.only('d'), (Events {"d2", "d1"}));
}

TEST_F(ActionManagerTest, EntryEmptiedDuringItsStepsSurvivesWhenAnActionIsAddedBack)
{
    Node* node = makeNode();
    const uint32_t nodeRefs = node->getReferenceCount();
    CountingAction* first = run(1, node);
    run(2, node);
    CountingAction* added = nullptr;
    // The entry is emptied and filled again within one step. It has to be judged empty after its
    // steps and not at the moment of removal, or the new action would be lost with it.
    first->onStep = [&](CountingAction*) {
        manager->removeAllActionsFromTarget(node);
        added = run(3, node);
    };

    manager->update(0.1f);

    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->starts, 1);
    EXPECT_EQ(added->steps, 0) << "the walk already passed its index";
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    // One reference for the entry and two for the new action, so neither of the removed actions
    // holds the node any longer.
    EXPECT_EQ(node->getReferenceCount(), nodeRefs + 1 + kActionHolds);

    manager->update(0.1f);
    EXPECT_EQ(added->steps, 1);
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStepAreSteppedWhenTheWalkReachesThem)
{
    Node* passed = makeNode();
    Node* current = makeNode();
    Node* ahead = makeNode();
    Node* fresh = makeNode();
    run(1, passed);
    CountingAction* adder = run(2, current);
    run(3, ahead);
    CountingAction *toPassed = nullptr, *toCurrent = nullptr, *toAhead = nullptr, *toFresh = nullptr;
    adder->onStep = [&](CountingAction* self) {
        // Clearing the callback keeps the second frame from adding the actions again. It is
        // possible from inside the callback because step runs a copy.
        self->onStep = nullptr;
        // The adder is in the second of three entries. Action 10 joins one already walked and
        // waits a frame, 11 and 12 join lists still to be finished or reached, and 13 opens a new
        // entry at the end, which the same walk still gets to.
        toPassed = run(10, passed);
        toCurrent = run(11, current);
        toAhead = run(12, ahead);
        toFresh = run(13, fresh);
        // Started at once, before any step.
        EXPECT_EQ(toFresh->getTarget(), fresh);
    };

    manager->update(0.1f);

    EXPECT_EQ(steps(), (Events {"s1", "s2", "s11", "s3", "s12", "s13"}));
    EXPECT_EQ(toPassed->steps, 0) << "entries already passed run from the next frame";

    journal.events.clear();
    manager->update(0.1f);
    EXPECT_EQ(steps(), (Events {"s1", "s10", "s2", "s11", "s3", "s12", "s13"}));
}

TEST_F(ActionManagerTest, RemovalsOfOtherTargetsDuringAStep)
{
    Node* before = makeNode();
    Node* current = makeNode();
    Node* after = makeNode();
    Node* last = makeNode();
    run(1, before);
    CountingAction* remover = run(2, current);
    run(3, after);
    run(4, last);
    // One removed entry lies ahead of the walk and one behind it. Action 3 is never stepped,
    // action 1 has already run in this frame, and action 4 must be neither skipped nor stepped
    // twice when the entries close up.
    remover->onStep = [&](CountingAction* self) {
        self->onStep = nullptr;
        manager->removeAllActionsFromTarget(after);
        manager->removeAllActionsFromTarget(before);
    };

    manager->update(0.1f);

    EXPECT_EQ(steps(), (Events {"s1", "s2", "s4"}));
    EXPECT_EQ(journal.only('d'), (Events {"d3", "d1"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(after), 0);

    // Everything, from inside a step: the walk ends cleanly.
    run(5, after);
    remover->onStep = [&](CountingAction*) { manager->removeAllActions(); };
    journal.events.clear();
    manager->update(0.1f);
    EXPECT_EQ(steps(), Events {"s2"});
    // Actions 4 and 5 are destroyed at once, while action 2 is in the middle of its step and goes
    // last.
    EXPECT_EQ(journal.only('d'), (Events {"d4", "d5", "d2"}));
    // Only the fixture's own references remain, so no entry was left behind.
    for (Node* node : {before, current, after, last})
        EXPECT_EQ(node->getReferenceCount(), 1u);
}

TEST_F(ActionManagerTest, TagLookupsAndRemovals)
{
    Node* node = makeNode();
    // Tag 7 appears at the first, third and fourth places. The last two are neighbours, so
    // removing one must not make the search pass over the other.
    const int tags[] = {7, 3, 7, 7, 5};
    std::vector<CountingAction*> actions;
    for (int i = 0; i < 5; ++i) {
        actions.push_back(run(i + 1, node));
        actions.back()->setTag(tags[i]);
    }

    EXPECT_EQ(manager->getActionByTag(7, node), actions[0]) << "first in list order";
    EXPECT_EQ(manager->getActionByTag(5, node), actions[4]);
    EXPECT_EQ(manager->getActionByTag(9, node), nullptr);

    manager->removeActionByTag(7, node);
    EXPECT_EQ(journal.only('d'), Events {"d1"}) << "only the first match";
    EXPECT_EQ(manager->getActionByTag(7, node), actions[2]);

    // The tag is set after the action was added; lookups go by the tag it has at the time of the
    // call.
    run(6, node)->setTag(7);
    manager->removeAllActionsByTag(7, node);
    EXPECT_EQ(journal.only('d'), (Events {"d1", "d3", "d4", "d6"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
    journal.events.clear();
    manager->update(0.1f);
    EXPECT_EQ(steps(), (Events {"s2", "s5"})) << "the rest keep their order";

    // Removing every action by tag deletes the entry on the way.
    const uint32_t refs = node->getReferenceCount();
    // The remaining two actions now share tag 5, so one call empties the list.
    actions[1]->setTag(5);
    manager->removeAllActionsByTag(5, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), refs - 1 - 2 * kActionHolds) << "the entry and its last two actions are gone";
}

TEST_F(ActionManagerTest, ActionWithAChangedOriginalTargetCannotBeRemovedThroughIt)
{
    Node* node = makeNode();
    Node* other = makeNode();
    const uint32_t nodeRefs = node->getReferenceCount();
    CountingAction* moved = run(1, node, /*finishAfter=*/2);
    run(2, node, /*finishAfter=*/3);
    moved->setTag(4);
    // Removal goes through the original target. The other node has no entry, so the three removals
    // below find nothing to take out, although the lookup by tag still finds the action under the
    // first node.
    moved->setOriginalTarget(other);

    EXPECT_EQ(manager->getActionByTag(4, node), moved) << "the lookup ignores the original target";
    manager->removeActionByTag(4, node);
    manager->removeAllActionsByTag(4, node);
    manager->removeAction(moved);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);

    // Once done it is still stopped once and taken out of the list it was
    // stepped in, and the action after it is stepped in the same frame.
    manager->update(0.1f);
    // Action 1 reaches its limit of 2 here. Its removal cannot depend on the original target,
    // which names a node without an entry.
    manager->update(0.1f);
    EXPECT_EQ(journal.only('x'), Events {"x1"});
    EXPECT_EQ(journal.only('d'), Events {"d1"});
    EXPECT_EQ(steps(), (Events {"s1", "s2", "s1", "s2"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);

    manager->update(0.1f);
    EXPECT_EQ(journal.only('x'), (Events {"x1", "x2"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), nodeRefs) << "the emptied entry is gone";
}

TEST_F(ActionManagerTest, ActionThatIsAlreadyListedIsNotAddedAgain)
{
    // The sink is set from a lambda without captures, so it can only reach a variable of static
    // storage. Being static, it keeps its contents between runs and is cleared first.
    static std::vector<std::string> logged;
    logged.clear();
    LogConsoleSink previousSink = getLogConsoleSink();
    setLogConsoleSink([](const char* text) { logged.push_back(text); });

    ActionManager* second = new ActionManager();
    Node* node = makeNode();
    Node* other = makeNode();
    CountingAction* action = run(1, node);
    const uint32_t actionRefs = action->getReferenceCount();
    const uint32_t otherRefs = other->getReferenceCount();

    // Three ways to add a listed action again: to the same target, to another target, and through
    // another manager. The last one shows that the check is not limited to the lists of the
    // manager being called.
    manager->addAction(action, node, false);
    manager->addAction(action, other, false);
    second->addAction(action, other, false);

    EXPECT_EQ(logged.size(), 3u) << "each refusal is logged once";
    EXPECT_EQ(action->starts, 1);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(action->getReferenceCount(), actionRefs);
    EXPECT_EQ(other->getReferenceCount(), otherRefs) << "no entry was made for the second target";
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    manager->update(0.1f);
    second->update(0.1f);
    // Both managers were updated, yet the action was stepped once, so it sits in one list only.
    EXPECT_EQ(action->steps, 1);

    second->release();
    // The sink is global, and later tests expect the one that was set before.
    setLogConsoleSink(previousSink);
}

TEST_F(ActionManagerTest, ActionOutOfItsListMayBeAddedAgain)
{
    // Each way out of a list, then the same action added to another target.
    struct Case
    {
        const char* name;
        // Takes the manager pointer by reference because the last case destroys the manager and
        // puts a new one in its place.
        std::function<void(ActionManager*&, Node*, CountingAction*)> takeOut;
    };
    const Case cases[] = {
        {"removeAction", [](ActionManager*& m, Node*, CountingAction* a) { m->removeAction(a); }},
        {"removeActionByTag", [](ActionManager*& m, Node* n, CountingAction*) { m->removeActionByTag(9, n); }},
        {"removeAllActionsFromTarget",
         [](ActionManager*& m, Node* n, CountingAction*) { m->removeAllActionsFromTarget(n); }},
        {"removeAllActions", [](ActionManager*& m, Node*, CountingAction*) { m->removeAllActions(); }},
        {"finished",
         [](ActionManager*& m, Node*, CountingAction* a) {
             // The action has made no step yet, so the single update brings it to its limit and
             // the manager takes it out.
             a->finishAfterSteps(1);
             m->update(0.1f);
         }},
        {"its manager destroyed",
         [](ActionManager*& m, Node*, CountingAction*) {
             m->release();
             m = new ActionManager();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        Node* other = makeNode();
        // The test keeps its own reference, so the action survives each way out of the list and
        // the same object can be added again.
        CountingAction* action = detached(1);
        // The tag that the removeActionByTag case searches for.
        action->setTag(9);
        manager->addAction(action, node, false);

        c.takeOut(manager, node, action);
        ASSERT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
        manager->addAction(action, other, false);

        // Adding starts the action anew, which replaces the original target left from the first
        // node.
        EXPECT_EQ(action->getOriginalTarget(), other);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 1);
        manager->removeAllActions();
        action->release();
    }
}

TEST_F(ActionManagerTest, ActionRemovedDuringItsStepMayBeAddedBackAtOnce)
{
    Node* node = makeNode();
    Node* other = makeNode();
    CountingAction* action = run(1, node);
    run(2, node);
    action->onStep = [&](CountingAction* self) {
        // Without this the action would remove and add itself again when the walk reaches it under
        // the second node.
        self->onStep = nullptr;
        // The action has no other owner, but the manager keeps it until its step ends, so self can
        // still be used on the next line.
        manager->removeAction(self);
        manager->addAction(self, other, false);
    };

    manager->update(0.1f);

    // Action 1 leaves the first list during its step, action 2 follows there, and then the new
    // entry for the other node, placed behind, steps action 1 a second time.
    EXPECT_EQ(steps(), (Events {"s1", "s2", "s1"})) << "the new entry is reached by the same walk";
    EXPECT_EQ(journal.only('d'), Events {});
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 1);
    EXPECT_EQ(action->getReferenceCount(), 1u) << "only the new list holds it";
}

TEST_F(ActionManagerTest, PauseAllRunningActionsReturnsExactlyTheTargetsItPaused)
{
    Node* a = makeNode();
    Node* b = makeNode();
    Node* c = makeNode();
    CountingAction* onA = run(1, a);
    CountingAction* onB = run(2, b, -1, /*paused=*/true);
    CountingAction* onC = run(3, c);
    const uint32_t refsA = a->getReferenceCount();

    {
        // The vector lives in its own block so that its references are gone before the count is
        // checked again after it.
        Vector<Node*> paused = manager->pauseAllRunningActions();
        ASSERT_EQ(paused.size(), 2);
        EXPECT_EQ(paused.at(0), a);
        EXPECT_EQ(paused.at(1), c);
        EXPECT_EQ(a->getReferenceCount(), refsA + 1) << "the vector retains its targets";

        manager->update(0.1f);
        EXPECT_EQ(onA->steps + onB->steps + onC->steps, 0);

        // Only the returned targets are resumed. The node paused beforehand is not among them, and
        // so keeps its pause.
        manager->resumeTargets(paused);
    }
    EXPECT_EQ(a->getReferenceCount(), refsA);
    manager->update(0.1f);
    EXPECT_EQ(onA->steps, 1);
    EXPECT_EQ(onB->steps, 0) << "paused before, stays paused";
    EXPECT_EQ(onC->steps, 1);
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesActionsAndTargets)
{
    ProbeNode* node = new ProbeNode();
    bool nodeDestroyed = false;
    node->onDestroy = [&] { nodeDestroyed = true; };
    run(1, node);
    run(2, node);
    run(3, makeNode());
    node->release();

    // Destroys the manager while its lists are full. The actions give up their targets as they are
    // destroyed, and the node that lived only through them goes too.
    manager->release();
    manager = new ActionManager(); // for TearDown

    EXPECT_TRUE(nodeDestroyed);
    EXPECT_EQ(journal.only('x'), Events {}) << "nothing is stopped";
    EXPECT_EQ(journal.only('d').size(), 3u);
}

TEST_F(ActionManagerTest, ActionRemovedByItsOwnStopIsReleasedOnce)
{
    Node* node = makeNode();
    CountingAction* action = run(1, node, /*finishAfter=*/1);
    run(2, node);
    // The manager stops the action because it finished and is about to take it out, but the
    // callback removes it first. The manager must then notice that it is gone, and continue with
    // action 2.
    action->onStop = [this](CountingAction* a) { manager->removeAction(a); };

    manager->update(0.1f);

    EXPECT_EQ(journal.only('x'), Events {"x1"});
    EXPECT_EQ(journal.only('d'), Events {"d1"}) << "neither leaked nor freed twice";
    EXPECT_EQ(steps(), (Events {"s1", "s2"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

TEST_F(ActionManagerTest, UpdateCalledFromInsideItsOwnStepIsIgnored)
{
    Node* node = makeNode();
    CountingAction* action = run(1, node);
    run(2, node);
    // If the inner call were carried out it would step action 1 again, which would call update
    // again, without end.
    action->onStep = [this](CountingAction*) { manager->update(0.1f); };

    manager->update(0.1f);
    EXPECT_EQ(steps(), (Events {"s1", "s2"}));

    // The guard is lifted once the outer update has returned.
    action->onStep = nullptr;
    manager->update(0.1f);
    // Two steps from the first frame and two from this one, so the manager accepts updates again.
    EXPECT_EQ(steps().size(), 4u);
}

TEST_F(ActionManagerTest, TargetReleasedAtTheEndOfItsStepsMayRemoveTheNextTargetsActions)
{
    // The first node lives only through its entry; its destruction, when the
    // entry goes after its steps, empties the following entry. The walk must
    // neither visit a freed entry nor leave an empty one behind.
    ProbeNode* dying = new ProbeNode();
    Node* next = makeNode();
    Node* later = makeNode();
    CountingAction* finisher = run(1, dying, /*finishAfter=*/1);
    run(2, next);
    run(3, later);
    dying->onDestroy = [&] { manager->removeAllActionsFromTarget(next); };
    // From here the node is kept by its entry and its action, so it is destroyed inside the update
    // in which the action finishes.
    dying->release();
    (void)finisher;

    manager->update(0.1f);

    // Action 2 is never stepped: its entry is emptied while the walk is between the two targets.
    // Action 3 shows that the walk still goes on to the entry behind it.
    EXPECT_EQ(steps(), (Events {"s1", "s3"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(next), 0);
    EXPECT_EQ(next->getReferenceCount(), 1u) << "the emptied entry was deleted";

    journal.events.clear();
    manager->update(0.1f);
    EXPECT_EQ(steps(), Events {"s3"});
}

TEST_F(ActionManagerTest, NodeRunsItsActionsThroughItsManager)
{
    Node* node = makeNode();
    node->setActionManager(manager);
    ASSERT_FALSE(node->isRunning());

    CountingAction* action = new CountingAction(1, -1, &journal);
    // The call returns the action it was given. The manager has its own reference by then, so the
    // test can drop the one from new.
    EXPECT_EQ(node->runAction(action), action);
    action->release();
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 0) << "a node that is not running gets a paused entry";
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    // Lifts the pause on the node's entry even though the node itself was never entered into a
    // scene.
    node->resume();
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 1);

    // Frees the action at once, since only the manager held it and no step is under way. As with a
    // direct removal, it is not stopped.
    node->stopAction(action);
    EXPECT_EQ(journal.only('d'), Events {"d1"});
    EXPECT_EQ(journal.only('x'), Events {});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, ListGrowsBeyondItsFirstRoomInOrder)
{
    Node* node = makeNode();
    Events expected;
    // Nine actions on one target make its list grow while it is in use, and the expected steps are
    // built alongside in the order of adding.
    for (int id = 1; id <= 9; ++id) {
        run(id, node);
        expected.push_back("s" + std::to_string(id));
    }
    manager->update(0.1f);
    EXPECT_EQ(steps(), expected);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 9);
}

} // namespace
} // namespace kite
