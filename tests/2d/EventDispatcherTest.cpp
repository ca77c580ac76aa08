/*
 * Drives an event dispatcher with listeners that write text into a shared log, so that comparing
 * the log with an expected list checks who was called, how often and in what order. The fixture's
 * helpers build such listeners, send one custom or touch event and return what that event logged.
 * Listeners tied to a node that is not running stay silent until they are resumed, and no scene
 * runs here, so tests that depend on drawing order sort by hand before they deliver. Reference
 * counts, claimed touches, pending additions and dirty flags are read through the test dispatcher
 * and the peer helpers.
 */
#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/events/EventListenerKeyboard.h"
#include "kite/base/events/EventListenerMouse.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/events/EventMouse.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/events/Touch.h"

#include "tests/base/EventTestHelpers.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using namespace kite;
using kite::test::ListenerPeer;
using kite::test::OneByOnePeer;
using kite::test::TestDispatcher;

namespace {

// One entry per callback, in call order, so comparing two logs checks order, count and text at
// once.
typedef std::vector<std::string> Log;

// Serves both as the name of the dispatched event and as the listener id passed to dirtyFlag,
// hasEntry and the sort and removal calls.
const std::string kEvent = "test_event";

// Objects made with create() belong to the autorelease pool, and registration adds the
// dispatcher's own reference. A removed listener therefore stays readable with a count of 1 until
// TearDown clears the pool.
class EventDispatcherTest : public ::testing::Test
{
protected:
    // The reference that comes with new is the fixture's own and is given back in TearDown.
    // Enabling is explicit because a disabled dispatcher drops what it is asked to deliver.
    void SetUp() override
    {
        _dispatcher = new TestDispatcher();
        _dispatcher->setEnabled(true);
    }

    void TearDown() override
    {
        // The dispatcher goes first: it drops every listener it holds and
        // forgets the nodes before the pool frees them.
        _dispatcher->release();
        // Drops the pool's references to the nodes and listeners the test created, so none of them
        // is carried into the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A custom listener for kEvent that records its name.
    EventListenerCustom* recorder(const std::string& name)
    {
        // The callback holds its own copy of the name but reaches the log through the fixture
        // pointer, so it must not be called after the fixture is gone.
        return EventListenerCustom::create(kEvent, [this, name](EventCustom*) { _log.push_back(name); });
    }

    // The returned pointer is not retained for the caller; the pool keeps it valid until TearDown,
    // even after the listener is removed.
    EventListenerCustom* addFixed(const std::string& name, int priority)
    {
        auto listener = recorder(name);
        _dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // The listener starts paused unless the node is already running, so callers resume the node's
    // listeners before they expect to hear from it.
    EventListenerCustom* addOnNode(const std::string& name, Node* node)
    {
        auto listener = recorder(name);
        _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    // Clearing first limits the result to this one delivery. A callback that dispatches again goes
    // to the dispatcher directly, so nested calls add to the same log instead of wiping it.
    Log deliver()
    {
        _log.clear();
        _dispatcher->dispatchCustomEvent(kEvent);
        return _log;
    }

    // A one-by-one listener recording "<name> <phase> <touch id>", claiming
    // the touches whose id is in `claims`.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, std::vector<int> claims, bool swallow)
    {
        auto listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // The line is logged before the claim is decided, so a refused touch still shows that the
        // listener was asked. The ids are captured by value because the argument is gone by the
        // time a touch arrives.
        listener->onTouchBegan = [this, name, claims](Touch* t, Event*) {
            _log.push_back(name + " began " + std::to_string(t->getID()));
            for (int id : claims)
                if (id == t->getID())
                    return true;
            return false;
        };
        // The claim list is not checked here or in the two callbacks below: holding back unclaimed
        // touches is the dispatcher's job, and a mistake there shows up as an extra log line.
        listener->onTouchMoved = [this, name](Touch* t, Event*) {
            _log.push_back(name + " moved " + std::to_string(t->getID()));
        };
        listener->onTouchEnded = [this, name](Touch* t, Event*) {
            _log.push_back(name + " ended " + std::to_string(t->getID()));
        };
        listener->onTouchCancelled = [this, name](Touch* t, Event*) {
            _log.push_back(name + " cancelled " + std::to_string(t->getID()));
        };
        return listener;
    }

    // An all-at-once listener recording "<name> <phase> <ids>".
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& name)
    {
        auto listener = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase. The phase is kept as a bare pointer, which is sound
        // because the callers below pass string literals that live for the whole program.
        auto record = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch*>& touches, Event*) {
                // The whole touch list becomes one line, such as "all began 0 1", so a swallowed
                // touch shows as a missing id and not as a missing line.
                std::string line = name + " " + phase;
                for (Touch* t : touches)
                    line += " " + std::to_string(t->getID());
                _log.push_back(line);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        return listener;
    }

    // Sends one touch event and returns only what it logged. The event lives on the stack, so a
    // callback must not keep its pointer.
    Log touch(EventTouch::EventCode code, const std::vector<Touch*>& touches)
    {
        _log.clear();
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        _dispatcher->dispatchEvent(&event);
        return _log;
    }

    // Owned through the single reference taken in SetUp.
    TestDispatcher* _dispatcher = nullptr;
    // Emptied by deliver() and touch() only; a test that calls the dispatcher directly adds to
    // what the last delivery left.
    Log _log;
};

// Fills the caller's touch and returns its address, so id 1 lies at (10, 5) and id 0 at (0, 5).
// Claimed lists hold these same addresses, so the storage has to outlive the phases sent with it.
Touch* makeTouch(Touch& touch, int id)
{
    touch.setTouchInfo(id, 10.0f * id, 5.0f);
    return &touch;
}

} // namespace

// ---- ordering ---------------------------------------------------------------------

TEST_F(EventDispatcherTest, NegativeFixedThenSceneGraphThenPositiveFixed)
{
    Node* root = Node::create();
    Node* lower = Node::create();
    Node* upper = Node::create();
    root->addChild(lower);
    root->addChild(upper);

    // Registration order is mixed up on purpose: the expected logs can only come from sorting, not
    // from the order of arrival.
    addFixed("+5", 5);
    addOnNode("lower", lower);
    addFixed("-1", -1);
    addFixed("+1", 1);
    EventListenerCustom* moved = addFixed("moved", 3);
    addOnNode("upper", upper);
    addFixed("-5", -5);

    // Scene-graph listeners wait for their node to run.
    EXPECT_EQ(deliver(), (Log {"-5", "-1", "+1", "moved", "+5"}));

    // Resuming recursively from the root wakes the listeners of both children, as neither node was
    // ever entered.
    _dispatcher->resumeEventListenersForTarget(root, true);
    // Sorting by hand gives "upper" its place before "lower": it was added to the root later, so
    // it is drawn on top and hears first.
    _dispatcher->sortEventListenersOfSceneGraphPriority(kEvent, root);
    EXPECT_EQ(deliver(), (Log {"-5", "-1", "upper", "lower", "+1", "moved", "+5"}));

    // Moved to priority 0 it stays a fixed listener: after the scene graph,
    // before the positive priorities.
    _dispatcher->setPriority(moved, 0);
    EXPECT_EQ(deliver(), (Log {"-5", "-1", "upper", "lower", "moved", "+1", "+5"}));
    _dispatcher->setPriority(moved, -10);
    EXPECT_EQ(deliver(), (Log {"moved", "-5", "-1", "upper", "lower", "+1", "+5"}));
    _dispatcher->setPriority(moved, 10);
    EXPECT_EQ(deliver(), (Log {"-5", "-1", "upper", "lower", "+1", "+5", "moved"}));

    // Scene-graph listeners are not moved by setPriority; null is ignored.
    _dispatcher->setPriority(nullptr, 4);
    // The null call just before must have left the last real change, to 10, untouched.
    EXPECT_EQ(ListenerPeer::fixedPriority(moved), 10);
}

TEST_F(EventDispatcherTest, SceneGraphOrderFollowsDrawingOrderAndGlobalZ)
{
    // root
    //   back  (local Z -1)
    //     backChild
    //   middle
    //   front (local Z 1)
    //     frontChild (local Z -1)
    Node* root = Node::create();
    Node* back = Node::create();
    Node* backChild = Node::create();
    Node* middle = Node::create();
    Node* front = Node::create();
    Node* frontChild = Node::create();
    root->addChild(back, -1);
    root->addChild(middle, 0);
    root->addChild(front, 1);
    back->addChild(backChild);
    front->addChild(frontChild, -1);
    // Never added to the root, so a walk of the tree from the root cannot give it a place.
    Node* outside = Node::create();

    addOnNode("outside", outside);
    addOnNode("root", root);
    addOnNode("back", back);
    addOnNode("backChild", backChild);
    addOnNode("middle", middle);
    addOnNode("front", front);
    addOnNode("frontChild", frontChild);
    _dispatcher->resumeEventListenersForTarget(root, true);
    // The recursive resume from the root does not reach this node, so it needs a call of its own.
    _dispatcher->resumeEventListenersForTarget(outside, false);

    // Drawn: back, backChild, root, middle, frontChild, front; the last drawn
    // hears first, and a node outside the tree comes after all of them.
    _dispatcher->sortEventListenersOfSceneGraphPriority(kEvent, root);
    EXPECT_EQ(deliver(), (Log {"front", "frontChild", "middle", "root", "backChild", "back", "outside"}));

    // A higher global Z order wins whatever the place in the tree.
    backChild->setGlobalZOrder(2.0f);
    // With global orders 2 and 1, backChild comes before back, and both come before the nodes
    // still at 0, which keep their drawing order among themselves.
    back->setGlobalZOrder(1.0f);
    // The order is worked out during the sort, so the new global values are read by sorting again.
    _dispatcher->sortEventListenersOfSceneGraphPriority(kEvent, root);
    EXPECT_EQ(deliver(), (Log {"backChild", "back", "front", "frontChild", "middle", "root", "outside"}));
}

TEST_F(EventDispatcherTest, SortsOnlyWhenMarkedAndKeepsOrderWithoutRunningScene)
{
    Node* root = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    root->addChild(a);
    root->addChild(b);

    // Added before "+1" so that the first delivery has something to reorder.
    addFixed("+2", 2);
    EXPECT_EQ(_dispatcher->dirtyFlag(kEvent), 1); // fixed list marked
    addFixed("+1", 1);
    EXPECT_EQ(deliver(), (Log {"+1", "+2"}));
    // Delivery sorted the fixed list and cleared its mark; the flag reads 0 when neither list is
    // waiting to be sorted.
    EXPECT_EQ(_dispatcher->dirtyFlag(kEvent), 0);

    // Setting an equal priority marks nothing.
    auto same = addFixed("+3", 3);
    // Uses up the mark set by adding "+3", so the next check measures the setPriority call alone.
    deliver();
    _dispatcher->setPriority(same, 3);
    EXPECT_EQ(_dispatcher->dirtyFlag(kEvent), 0);

    addOnNode("a", a);
    addOnNode("b", b);
    _dispatcher->resumeEventListenersForTarget(root, true);
    // A delivery sorts the scene-graph list only for a running scene, so this explicit call
    // supplies the order expected below.
    _dispatcher->sortEventListenersOfSceneGraphPriority(kEvent, root);
    EXPECT_EQ(deliver(), (Log {"b", "a", "+1", "+2", "+3"}));
    // No scene runs: the scene-graph list stays marked and keeps its last order.
    EXPECT_EQ(_dispatcher->dirtyFlag(kEvent), 2);
    // The second delivery guards against a marked but unsortable list being reshuffled or skipped.
    EXPECT_EQ(deliver(), (Log {"b", "a", "+1", "+2", "+3"}));
}

TEST_F(EventDispatcherTest, DirtyNodesMarkOnlyTheirListenersIds)
{
    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);

    auto keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    // Only the keyboard id has a listener on the child; kEvent has just a fixed one, which ties it
    // to no node.
    _dispatcher->addEventListenerWithSceneGraphPriority(keyboard, child);
    addFixed("fixed", 1);

    // Clean both ids' flags by hand-sorting and delivering.
    _dispatcher->sortEventListenersOfSceneGraphPriority(EventListenerKeyboard::LISTENER_ID, root);
    deliver();
    EXPECT_EQ(_dispatcher->dirtyFlag(kEvent), 0);

    // Marking the root marks its descendants: the child's keyboard id only.
    _dispatcher->setDirtyForNode(root);
    // Dirty nodes are turned into marks on listener ids during a delivery, and that covers ids
    // other than the one being sent. Here a kEvent delivery is enough to mark the keyboard id.
    deliver();
    EXPECT_EQ(_dispatcher->dirtyFlag(kEvent), 0);
    // The value 2 stands for the scene-graph list. It remains because no keyboard event is sent
    // and no scene runs to sort for.
    EXPECT_EQ(_dispatcher->dirtyFlag(EventListenerKeyboard::LISTENER_ID), 2);
}

// ---- registration ---------------------------------------------------------------

TEST_F(EventDispatcherTest, RegistrationRetainsAndRefusesWhatCannotBeFiled)
{
    auto listener = recorder("a");
    _dispatcher->addEventListenerWithFixedPriority(listener, 3);
    // One reference is the pool's from create() and the other the dispatcher's.
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    EXPECT_TRUE(ListenerPeer::isRegistered(listener));
    EXPECT_FALSE(ListenerPeer::isPaused(listener));

    // Priority 0 and a null node would file a scene-graph listener without a node.
    auto zero = recorder("zero");
    _dispatcher->addEventListenerWithFixedPriority(zero, 0);
    auto nodeless = recorder("nodeless");
    _dispatcher->addEventListenerWithSceneGraphPriority(nodeless, nullptr);
    // A listener without its callbacks is not registered.
    auto empty = EventListenerCustom::create(kEvent, nullptr);
    _dispatcher->addEventListenerWithFixedPriority(empty, 1);
    for (EventListener* refused : {static_cast<EventListener*>(zero), static_cast<EventListener*>(nodeless),
                                   static_cast<EventListener*>(empty)}) {
        // A count of 1 is the pool's alone, so a refused registration took no reference that would
        // leak.
        EXPECT_EQ(refused->getReferenceCount(), 1u);
        EXPECT_FALSE(ListenerPeer::isRegistered(refused));
    }
    _dispatcher->addEventListenerWithFixedPriority(nullptr, 1);
    EXPECT_EQ(deliver(), (Log {"a"}));

    _dispatcher->removeEventListener(listener);
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    EXPECT_FALSE(ListenerPeer::isRegistered(listener));
    // The id's entry disappears with its last listener and is not kept as an empty list.
    EXPECT_FALSE(_dispatcher->hasEntry(kEvent));
    // Removing again, or null, does nothing.
    _dispatcher->removeEventListener(listener);
    _dispatcher->removeEventListener(nullptr);
    // Still 1: a repeated removal must not release again, or the listener would be freed while the
    // pool still points to it.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    EXPECT_TRUE(deliver().empty());
}

TEST_F(EventDispatcherTest, ListenerOnRunningNodeHearsAtOnce)
{
    Node* node = Node::create();
    // Entering the node directly makes it running without a scene, so its listener needs neither a
    // resume nor a sort before it can hear.
    node->onEnter();
    ASSERT_TRUE(node->isRunning());

    auto listener = addOnNode("running", node);
    EXPECT_FALSE(ListenerPeer::isPaused(listener));
    EXPECT_EQ(ListenerPeer::node(listener), node);
    // A scene-graph listener carries fixed priority 0, which is why 0 is refused when a fixed
    // listener is registered.
    EXPECT_EQ(ListenerPeer::fixedPriority(listener), 0);
    EXPECT_EQ(deliver(), (Log {"running"}));

    node->onExit();
    _dispatcher->removeEventListenersForTarget(node);
    EXPECT_FALSE(_dispatcher->hasNodeEntry(node));
    // The back pointer is cleared on removal, because the listener, still held by the pool, could
    // otherwise point to a freed node.
    EXPECT_EQ(ListenerPeer::node(listener), nullptr);
}

TEST_F(EventDispatcherTest, CustomListenersByName)
{
    int payload = 42;
    void* seen = nullptr;
    int otherCalls = 0;
    EventListenerCustom* listener = _dispatcher->addCustomEventListener("level_up", [&](EventCustom* e) { seen = e->getUserData(); });
    ASSERT_NE(listener, nullptr);
    // Adding by name and callback files the listener as a fixed one with priority 1.
    EXPECT_EQ(ListenerPeer::fixedPriority(listener), 1);
    _dispatcher->addCustomEventListener("level_down", [&](EventCustom*) { ++otherCalls; });

    _dispatcher->dispatchCustomEvent("level_up", &payload);
    // Comparing addresses shows that the very pointer passed to dispatch reaches the callback.
    EXPECT_EQ(seen, &payload);
    EXPECT_EQ(otherCalls, 0);

    // Returned but not registered when it has no callback.
    EventListenerCustom* empty = _dispatcher->addCustomEventListener("level_up", nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(ListenerPeer::isRegistered(empty));

    _dispatcher->removeCustomEventListeners("level_up");
    EXPECT_FALSE(ListenerPeer::isRegistered(listener));
    // Reset so that a listener surviving the removal would be noticed: it would set the pointer
    // again on the next dispatch.
    seen = nullptr;
    _dispatcher->dispatchCustomEvent("level_up", &payload);
    EXPECT_EQ(seen, nullptr);
    _dispatcher->dispatchCustomEvent("level_down");
    // Exactly 1: the "level_up" dispatches never reached this listener, and removing the other
    // name left it in place.
    EXPECT_EQ(otherCalls, 1);
}

TEST_F(EventDispatcherTest, RemovalByTypeTargetAndAll)
{
    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);

    int keys = 0;
    int mice = 0;
    auto keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    _dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    auto mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&](Event*) { ++mice; };
    _dispatcher->addEventListenerWithFixedPriority(mouse, 1);

    EventKeyboard press(EventKeyboard::KeyCode::KEY_A, true);
    EventMouse down(EventMouse::MouseEventType::DOWN);
    _dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD);
    _dispatcher->removeEventListenersForType(EventListener::Type::FOCUS); // no built-in removal: nothing
    _dispatcher->dispatchEvent(&press);
    _dispatcher->dispatchEvent(&down);
    // Removing the keyboard type silenced the keyboard listener only; the mouse listener beside it
    // still counted its event.
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(mice, 1);
    // Only the pool's reference is left, so removal by type also gives back the dispatcher's.
    EXPECT_EQ(keyboard->getReferenceCount(), 1u);

    // Non-recursive removal for the root leaves the child's listeners.
    addOnNode("root", root);
    addOnNode("child", child);
    _dispatcher->resumeEventListenersForTarget(root, true);
    _dispatcher->sortEventListenersOfSceneGraphPriority(kEvent, root);
    _dispatcher->removeEventListenersForTarget(root, false);
    EXPECT_EQ(deliver(), (Log {"child"}));
    // The root has no listener of its own any more, yet the recursion still has to go down to the
    // child.
    _dispatcher->removeEventListenersForTarget(root, true);
    EXPECT_TRUE(deliver().empty());
    EXPECT_FALSE(_dispatcher->hasNodeEntry(child));

    // Everything goes except the engine's own custom events.
    int internal = 0;
    for (const char* name : {"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated"})
        _dispatcher->addCustomEventListener(name, [&](EventCustom*) { ++internal; });
    // An ordinary custom listener next to the three engine ones, to show that the exemption goes
    // by event name and not by listener type.
    addFixed("plain", 1);
    _dispatcher->removeAllEventListeners();
    EXPECT_TRUE(deliver().empty());
    // The mouse listener from the start of the test was still registered until the full removal.
    EXPECT_FALSE(_dispatcher->hasEntry(EventListenerMouse::LISTENER_ID));
    for (const char* name : {"event_come_to_foreground", "event_come_to_background", "event_renderer_recreated"})
        _dispatcher->dispatchCustomEvent(name);
    // One call for each of the three names: all survived, and none was called twice.
    EXPECT_EQ(internal, 3);
}

TEST_F(EventDispatcherTest, PauseAndResumeForTarget)
{
    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    addOnNode("root", root);
    addOnNode("child", child);
    // Sorted once while both listeners are still paused. The later resumes and pauses rely on this
    // order, child before root, without sorting again.
    _dispatcher->sortEventListenersOfSceneGraphPriority(kEvent, root);

    // Without recursion only the root's listener wakes; the child's stays paused until the next
    // call.
    _dispatcher->resumeEventListenersForTarget(root, false);
    EXPECT_EQ(deliver(), (Log {"root"}));
    _dispatcher->resumeEventListenersForTarget(root, true);
    EXPECT_EQ(deliver(), (Log {"child", "root"}));
    _dispatcher->pauseEventListenersForTarget(root, false);
    EXPECT_EQ(deliver(), (Log {"child"}));
    _dispatcher->pauseEventListenersForTarget(root, true);
    EXPECT_TRUE(deliver().empty());
}

TEST_F(EventDispatcherTest, DisabledListenerAndDispatcherReceiveNothing)
{
    auto first = addFixed("first", 1);
    addFixed("second", 2);
    // A disabled listener is skipped but keeps its registration, so enabling it again puts it back
    // in its old place before "second".
    first->setEnabled(false);
    EXPECT_EQ(deliver(), (Log {"second"}));
    first->setEnabled(true);

    // Disabling during a delivery lets it finish; the next one is dropped.
    auto disabler = EventListenerCustom::create(kEvent, [this](EventCustom*) {
        _log.push_back("disabler");
        _dispatcher->setEnabled(false);
    });
    // Priority -1 puts the disabler ahead of the other two, so both are still to be called when it
    // switches the dispatcher off.
    _dispatcher->addEventListenerWithFixedPriority(disabler, -1);
    EXPECT_EQ(deliver(), (Log {"disabler", "first", "second"}));
    EXPECT_TRUE(deliver().empty());
}

// ---- changes during delivery ---------------------------------------------------------

TEST_F(EventDispatcherTest, ListenersAddedDuringDeliveryAreFiledAfterIt)
{
    // The nested dispatch below runs the adder again. Without this guard it would add listeners
    // and dispatch without end.
    bool added = false;
    auto adder = EventListenerCustom::create(kEvent, [this, &added](EventCustom*) {
        _log.push_back("adder");
        if (added)
            return;
        added = true;
        // Added in the reverse of their priority order, so filing them has to sort them as well.
        addFixed("late-b", 5);
        addFixed("late-a", 4);
        EXPECT_EQ(_dispatcher->pendingCount(), 2u);
        // A nested delivery hears everything filed but leaves the pending list alone.
        _dispatcher->dispatchCustomEvent(kEvent);
        EXPECT_EQ(_dispatcher->pendingCount(), 2u);
    });
    _dispatcher->addEventListenerWithFixedPriority(adder, 1);
    addFixed("end", 9);

    // The outer call logs "adder"; the nested delivery then logs "adder" and "end"; the outer one
    // goes on to its own "end". Neither late listener is heard in this round.
    EXPECT_EQ(deliver(), (Log {"adder", "adder", "end", "end"}));
    EXPECT_EQ(_dispatcher->pendingCount(), 0u);
    // Filed once the outermost delivery was over and sorted by priority: 1, 4, 5, 9.
    EXPECT_EQ(deliver(), (Log {"adder", "late-a", "late-b", "end"}));
}

TEST_F(EventDispatcherTest, ListenersRemovedDuringDeliveryHearNothingMore)
{
    // These three are captured by reference because the remover is created before they are set; it
    // reads them only when it runs.
    EventListenerCustom* victim = nullptr;
    EventListenerCustom* otherId = nullptr;
    EventListenerCustom* pendingOne = nullptr;
    auto remover = EventListenerCustom::create(kEvent, [&](EventCustom*) {
        _log.push_back("remover");
        // The victim has priority 2 and is still to be called when the remover, at 1, takes it
        // out. Its slot stays in the list being walked, so it has to be skipped.
        _dispatcher->removeEventListener(victim);
        _dispatcher->removeEventListener(otherId);
        // Added and removed within the same delivery: never filed.
        pendingOne = addFixed("pending", 3);
        _dispatcher->removeEventListener(pendingOne);
        // A pending listener sits in no list being walked, so its reference can be released at
        // once without waiting for the cleanup.
        EXPECT_EQ(pendingOne->getReferenceCount(), 1u);
    });
    _dispatcher->addEventListenerWithFixedPriority(remover, 1);
    victim = addFixed("victim", 2);
    otherId = EventListenerCustom::create("other", [this](EventCustom*) { _log.push_back("other"); });
    _dispatcher->addEventListenerWithFixedPriority(otherId, 1);

    EXPECT_EQ(deliver(), (Log {"remover"}));
    // Released by the cleanup of its own id's delivery.
    EXPECT_EQ(victim->getReferenceCount(), 1u);
    // The other id's listener keeps its slot until a delivery of that id.
    EXPECT_EQ(otherId->getReferenceCount(), 2u);
    // Dispatched directly, which leaves the log as it was. The unchanged log at the end proves
    // that the removed listener stayed silent while its slot was cleaned up.
    _dispatcher->dispatchCustomEvent("other");
    EXPECT_EQ(otherId->getReferenceCount(), 1u);
    EXPECT_FALSE(_dispatcher->hasEntry("other"));
    EXPECT_EQ(_log, (Log {"remover"}));
}

TEST_F(EventDispatcherTest, RemovalOfAnIdOrNodeDuringDelivery)
{
    Node* node = Node::create();
    EventListenerCustom* onNode = nullptr;
    auto remover = EventListenerCustom::create(kEvent, [&](EventCustom*) {
        _log.push_back("remover");
        // The pending scene-graph listener goes with its node.
        auto late = recorder("late");
        _dispatcher->addEventListenerWithSceneGraphPriority(late, node);
        _dispatcher->removeEventListenersForTarget(node);
        EXPECT_EQ(_dispatcher->pendingCount(), 0u);
        // The node's other listener, registered before the delivery, is detached too, although the
        // delivery still has its slot ahead.
        EXPECT_FALSE(_dispatcher->hasNodeEntry(node));
        _dispatcher->removeEventListenersForListenerID(kEvent);
    });
    // At -1 the remover runs before the scene-graph listener and the positive one, so both are
    // still waiting when their id is removed.
    _dispatcher->addEventListenerWithFixedPriority(remover, -1);
    onNode = addOnNode("node", node);
    _dispatcher->resumeEventListenersForTarget(node);
    addFixed("after", 1);

    EXPECT_EQ(deliver(), (Log {"remover"}));
    // The slot was released when the delivery ended, leaving the pool's reference.
    EXPECT_EQ(onNode->getReferenceCount(), 1u);
    EXPECT_FALSE(_dispatcher->hasEntry(kEvent));
    EXPECT_TRUE(deliver().empty());
}

TEST_F(EventDispatcherTest, StopPropagationEndsTheDelivery)
{
    addFixed("-1", -1);
    auto stopper = EventListenerCustom::create(kEvent, [this](EventCustom* e) {
        _log.push_back("stopper");
        e->stopPropagation();
    });
    _dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    addFixed("+2", 2);
    // Listeners already called are not affected; only "+2", which comes after the stopper, is cut
    // off.
    EXPECT_EQ(deliver(), (Log {"-1", "stopper"}));
}

TEST_F(EventDispatcherTest, CurrentTargetIsTheListenersNode)
{
    Node* node = Node::create();
    std::vector<Node*> targets;
    auto onNode = EventListenerCustom::create(kEvent, [&](EventCustom* e) { targets.push_back(e->getCurrentTarget()); });
    auto fixed = EventListenerCustom::create(kEvent, [&](EventCustom* e) { targets.push_back(e->getCurrentTarget()); });
    _dispatcher->addEventListenerWithSceneGraphPriority(onNode, node);
    _dispatcher->addEventListenerWithFixedPriority(fixed, 1);
    _dispatcher->resumeEventListenersForTarget(node);
    _dispatcher->sortEventListenersOfSceneGraphPriority(kEvent, node);
    deliver();
    // The scene-graph listener runs first and sees its node. The fixed one must then see null, not
    // the target left over from the call before it.
    EXPECT_EQ(targets, (std::vector<Node*> {node, nullptr}));
}

// ---- touches ------------------------------------------------------------------------------

TEST_F(EventDispatcherTest, SwallowedTouchReachesNoLowerListener)
{
    Node* root = Node::create();
    Node* lowerNode = Node::create();
    Node* upperNode = Node::create();
    root->addChild(lowerNode);
    root->addChild(upperNode);

    Touch ta, tb;
    Touch* t0 = makeTouch(ta, 0);
    Touch* t1 = makeTouch(tb, 1);

    auto upper = oneByOne("upper", {0}, true);
    auto lower = oneByOne("lower", {0, 1}, false);
    // The lower listener is registered first, so "upper" can lead only because of the sort below.
    _dispatcher->addEventListenerWithSceneGraphPriority(lower, lowerNode);
    _dispatcher->addEventListenerWithSceneGraphPriority(upper, upperNode);
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
    _dispatcher->resumeEventListenersForTarget(root, true);
    _dispatcher->sortEventListenersOfSceneGraphPriority(EventListenerTouchOneByOne::LISTENER_ID, root);

    // Touch 0 is claimed and swallowed by "upper" and goes no further. Touch 1 is refused there,
    // then claimed by "lower" without swallowing, so the all-at-once listener receives touch 1
    // alone.
    EXPECT_EQ(touch(EventTouch::EventCode::BEGAN, {t0, t1}),
              (Log {"upper began 0", "upper began 1", "lower began 1", "all began 1"}));
    EXPECT_EQ(OneByOnePeer::claimed(upper), (std::vector<Touch*> {t0}));
    EXPECT_EQ(OneByOnePeer::claimed(lower), (std::vector<Touch*> {t1}));

    EXPECT_EQ(touch(EventTouch::EventCode::MOVED, {t0, t1}), (Log {"upper moved 0", "lower moved 1", "all moved 1"}));
    // The log follows the order of the touches in the event: each touch goes through the
    // one-by-one listeners before the next. Touch 0 stays swallowed in its last phase as well.
    EXPECT_EQ(touch(EventTouch::EventCode::ENDED, {t1, t0}), (Log {"lower ended 1", "upper ended 0", "all ended 1"}));
    EXPECT_TRUE(OneByOnePeer::claimed(upper).empty());
    EXPECT_TRUE(OneByOnePeer::claimed(lower).empty());

    // Listeners that did not claim a touch get none of its later phases.
    EXPECT_EQ(touch(EventTouch::EventCode::MOVED, {t0}), (Log {"all moved 0"}));
}

TEST_F(EventDispatcherTest, ClaimWithoutSwallowLetsTheTouchGoOn)
{
    Touch ta;
    Touch* t0 = makeTouch(ta, 0);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("first", {0}, false), 1);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("second", {0}, false), 2);
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);

    // Both listeners claim touch 0, as a claim without swallowing excludes nobody, and the
    // all-at-once listener still receives it afterwards.
    EXPECT_EQ(touch(EventTouch::EventCode::BEGAN, {t0}), (Log {"first began 0", "second began 0", "all began 0"}));
    EXPECT_EQ(touch(EventTouch::EventCode::CANCELLED, {t0}),
              (Log {"first cancelled 0", "second cancelled 0", "all cancelled 0"}));
    // Cancelled touches leave the claimed lists like ended ones.
    EXPECT_EQ(touch(EventTouch::EventCode::CANCELLED, {t0}), (Log {"all cancelled 0"}));
}

TEST_F(EventDispatcherTest, SwallowWithOnlyOneByOneListenersStopsThatTouchOnly)
{
    Touch ta, tb;
    Touch* t0 = makeTouch(ta, 0);
    Touch* t1 = makeTouch(tb, 1);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("first", {0}, true), 1);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("second", {1}, false), 2);

    // Touch 0 stops at "first". Touch 1 is refused there and so reaches "second", which shows that
    // swallowing works per touch and not per event.
    EXPECT_EQ(touch(EventTouch::EventCode::BEGAN, {t0, t1}),
              (Log {"first began 0", "first began 1", "second began 1"}));
    EXPECT_EQ(touch(EventTouch::EventCode::ENDED, {t0, t1}), (Log {"first ended 0", "second ended 1"}));
}

TEST_F(EventDispatcherTest, EveryTouchSwallowedSkipsAllAtOnce)
{
    Touch ta, tb;
    Touch* t0 = makeTouch(ta, 0);
    Touch* t1 = makeTouch(tb, 1);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("greedy", {0, 1}, true), 1);
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
    // With both touches swallowed nothing is left to pass on, so the all-at-once callback is not
    // called at all, not even with an empty list.
    EXPECT_EQ(touch(EventTouch::EventCode::BEGAN, {t0, t1}), (Log {"greedy began 0", "greedy began 1"}));
}

TEST_F(EventDispatcherTest, StopPropagationInOneByOneEndsTheTouchDelivery)
{
    Touch ta, tb;
    Touch* t0 = makeTouch(ta, 0);
    Touch* t1 = makeTouch(tb, 1);
    auto stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch* t, Event* e) {
        _log.push_back("stopper " + std::to_string(t->getID()));
        e->stopPropagation();
        // Neither claims nor swallows, so only the stopped propagation can keep the touch from
        // "later".
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    auto later = oneByOne("later", {0}, false);
    _dispatcher->addEventListenerWithFixedPriority(later, 2);
    auto all = allAtOnce("all");
    _dispatcher->addEventListenerWithFixedPriority(all, 1);

    // Removed during the stopped delivery: the early cleanup still releases it.
    auto remover = EventListenerTouchOneByOne::create();
    remover->onTouchBegan = [this, all](Touch*, Event*) {
        _dispatcher->removeEventListener(all);
        return false;
    };
    // Runs ahead of the stopper, so the removal has already happened when the delivery breaks off.
    _dispatcher->addEventListenerWithFixedPriority(remover, -1);
    // Raises the count to 3, for the pool, the dispatcher and the test, so the drop to 2 below
    // shows exactly one release.
    all->retain();

    // Touch 1 is never offered: stopping ends the whole event, not just the current touch.
    EXPECT_EQ(touch(EventTouch::EventCode::BEGAN, {t0, t1}), (Log {"stopper 0"}));
    EXPECT_EQ(all->getReferenceCount(), 2u); // the test's and the pool's
    all->release();
}

TEST_F(EventDispatcherTest, AllAtOnceStopPropagationAndAdditions)
{
    Touch ta;
    Touch* t0 = makeTouch(ta, 0);
    auto first = EventListenerTouchAllAtOnce::create();
    first->onTouchesBegan = [this](const std::vector<Touch*>&, Event* e) {
        _log.push_back("first");
        // A listener added here is filed after the delivery.
        _dispatcher->addEventListenerWithFixedPriority(allAtOnce("added"), 3);
        e->stopPropagation();
    };
    _dispatcher->addEventListenerWithFixedPriority(first, 1);
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce("second"), 2);

    // The stop at "first" keeps the event from "second", and "added" was not yet filed, so one
    // line is all that is expected.
    EXPECT_EQ(touch(EventTouch::EventCode::BEGAN, {t0}), (Log {"first"}));
    EXPECT_EQ(_dispatcher->pendingCount(), 0u);
    _dispatcher->removeEventListener(first);
    // Both appear once "first" no longer stops the event, in priority order 2 then 3, which shows
    // that a stopped delivery still files its additions.
    EXPECT_EQ(touch(EventTouch::EventCode::BEGAN, {t0}), (Log {"second began 0", "added began 0"}));
}

TEST_F(EventDispatcherTest, ClonedOneByOneListenerHearsLaterPhasesOfClaimedTouches)
{
    Touch ta;
    Touch* t0 = makeTouch(ta, 0);
    auto original = oneByOne("original", {0}, false);
    _dispatcher->addEventListenerWithFixedPriority(original, 1);
    touch(EventTouch::EventCode::BEGAN, {t0});
    ASSERT_EQ(OneByOnePeer::claimed(original), (std::vector<Touch*> {t0}));

    // The clone takes over the callbacks and the list of claimed touches, so a gesture in progress
    // can continue on it.
    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(OneByOnePeer::claimed(copy), (std::vector<Touch*> {t0}));
    _dispatcher->removeEventListener(original);
    _dispatcher->addEventListenerWithFixedPriority(copy, 1);
    // The copied callback still carries the captured name, hence "original" in the log. As the
    // original was removed, the line can only come from the copy.
    EXPECT_EQ(touch(EventTouch::EventCode::ENDED, {t0}), (Log {"original ended 0"}));
    EXPECT_TRUE(OneByOnePeer::claimed(copy).empty());
}

TEST_F(EventDispatcherTest, TouchListenerRemovedInBeganClaimsNothing)
{
    Touch ta;
    Touch* t0 = makeTouch(ta, 0);
    auto quitter = EventListenerTouchOneByOne::create();
    quitter->setSwallowTouches(true);
    // Removes itself and then returns true with swallowing on. The result counts only if the
    // listener is still registered after the callback.
    quitter->onTouchBegan = [this, &quitter](Touch*, Event*) {
        _log.push_back("quitter");
        _dispatcher->removeEventListener(quitter);
        return true;
    };
    _dispatcher->addEventListenerWithFixedPriority(quitter, 1);
    // Claims nothing and serves as a witness: its log line shows that the touch travelled on past
    // the quitter.
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("next", {}, false), 2);

    // Unregistered after its callback: the touch is neither kept nor swallowed.
    EXPECT_EQ(touch(EventTouch::EventCode::BEGAN, {t0}), (Log {"quitter", "next began 0"}));
    EXPECT_TRUE(OneByOnePeer::claimed(quitter).empty());
}

TEST_F(EventDispatcherTest, TouchEventWithoutTouchListenersIsHarmless)
{
    Touch ta;
    addFixed("custom", 1);
    EXPECT_TRUE(touch(EventTouch::EventCode::BEGAN, {makeTouch(ta, 0)}).empty());
    // A custom event named after a touch id passes by the touch listeners.
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("touch", {0}, false), 1);
    _dispatcher->dispatchCustomEvent(EventListenerTouchOneByOne::LISTENER_ID);
    // The ids are equal, but the event is no touch event, so the one-by-one callbacks must not
    // run. The log was already empty after the touch() call above.
    EXPECT_TRUE(_log.empty());
}

TEST_F(EventDispatcherTest, ATouchBornAtAnEndedOnesAddressIsNotClaimedByListenersThatMissedTheEnd)
{
    // The ended touch's storage is reused for the next one, as the platform's
    // allocator may do, so both have one address in every build.
    struct Case
    {
        const char* name;
        // First way to miss the end: the listener is disabled while the ENDED event is sent.
        bool disableDuringEnd;
        // Second way: a listener ahead of it stops the ENDED event before it gets there.
        bool stopTheEnd;
        // What ending the first touch should log; "missing" appears in neither case.
        Log ended;
    };
    const Case cases[] = {
        {"disabled while the touch ended", true, false, {}},
        {"behind a delivery stopped at the end", false, true, {"stopper ended 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto missing = oneByOne("missing", {0}, false);
        // Priority 2 places it behind the stopper at 1, so the stopped event cannot reach it.
        _dispatcher->addEventListenerWithFixedPriority(missing, 2);
        auto stopper = oneByOne("stopper", {0}, false);
        if (c.stopTheEnd) {
            // Replaces only the ended callback. The began callback still claims touch 0, and
            // without that claim the stopper would not receive the end.
            stopper->onTouchEnded = [this](Touch* t, Event* e) {
                _log.push_back("stopper ended " + std::to_string(t->getID()));
                e->stopPropagation();
            };
            _dispatcher->addEventListenerWithFixedPriority(stopper, 1);
        }

        Touch storage;
        Touch* first = makeTouch(storage, 0);
        touch(EventTouch::EventCode::BEGAN, {first});
        ASSERT_EQ(OneByOnePeer::claimed(missing), (std::vector<Touch*> {first}));

        // Switches the listener off in the first case only; in the second it stays enabled and is
        // cut off by the stopper.
        missing->setEnabled(!c.disableDuringEnd);
        EXPECT_EQ(touch(EventTouch::EventCode::ENDED, {first}), c.ended);
        missing->setEnabled(true);
        // The claim must go even though the ended callback never ran. Claims are addresses, so one
        // left behind would match the next touch built in the same storage.
        EXPECT_TRUE(OneByOnePeer::claimed(missing).empty());

        // The next touch, at the same address, is one nobody claims.
        storage.~Touch();
        // The old touch was destroyed by hand, so a new one can be built in its place and is
        // destroyed normally at the end of the scope. Id 7 is in no claim list, so each listener
        // asked refuses it.
        Touch* second = makeTouch(*new (&storage) Touch(), 7);
        const Log beganSecond = c.stopTheEnd ? Log {"stopper began 7", "missing began 7"} : Log {"missing began 7"};
        EXPECT_EQ(touch(EventTouch::EventCode::BEGAN, {second}), beganSecond);
        // A leftover claim would show here as "missing moved 7", because the address is the same
        // as before.
        EXPECT_EQ(touch(EventTouch::EventCode::MOVED, {second}), Log {});
        EXPECT_EQ(touch(EventTouch::EventCode::ENDED, {second}), Log {});

        // Clears this round's listeners so that the next case starts with its own alone.
        _dispatcher->removeAllEventListeners();
    }
}
