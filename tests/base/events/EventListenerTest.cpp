/*
 * Exercises the listener classes on their own: a test creates a listener, sets its callbacks and,
 * in the routing tests, passes an event built on the stack straight to the listener through
 * ListenerPeer::route. The callbacks write into locals of the test body, such as a log vector or a
 * received pointer, and the expectations read those locals afterwards. ListenerPeer and
 * OneByOnePeer also expose the listener state that the checks compare. The listeners outlive the
 * test body, because the pool holds them until TearDown, while many of their lambdas refer to
 * locals of that body. Nothing may therefore route to them once the body has ended.
 */
#include "kite/base/AutoreleasePool.h"
#include "kite/base/events/EventAcceleration.h"
#include "kite/base/events/EventCustom.h"
#include "kite/base/events/EventFocus.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/events/EventListenerAcceleration.h"
#include "kite/base/events/EventListenerController.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/events/EventListenerFocus.h"
#include "kite/base/events/EventListenerKeyboard.h"
#include "kite/base/events/EventListenerMouse.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/events/EventMouse.h"
#include "kite/base/events/Touch.h"

#include "tests/base/EventTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using kite::test::ListenerPeer;
using kite::test::OneByOnePeer;

namespace {

class EventListenerTest : public ::testing::Test
{
protected:
    // Runs after the body even when an ASSERT_ has left it early, so listeners from one test do
    // not stay in the pool for the next.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

} // namespace

TEST_F(EventListenerTest, CreateGivesIdKindAndInitialState)
{
    struct Case
    {
        EventListener* listener;
        const char* id;
        EventListener::Type type;
    };
    // All listeners are created before the loop starts and stay alive through it, since the pool
    // is not cleared until TearDown. The table can therefore hold plain pointers.
    const Case cases[] = {
        {EventListenerTouchOneByOne::create(), "__kt_touch_one_by_one", EventListener::Type::TOUCH_ONE_BY_ONE},
        {EventListenerTouchAllAtOnce::create(), "__kt_touch_all_at_once", EventListener::Type::TOUCH_ALL_AT_ONCE},
        {EventListenerKeyboard::create(), "__kt_keyboard", EventListener::Type::KEYBOARD},
        {EventListenerMouse::create(), "__kt_mouse", EventListener::Type::MOUSE},
        {EventListenerAcceleration::create([](Acceleration*, Event*) {}), "__kt_acceleration",
         EventListener::Type::ACCELERATION},
        {EventListenerFocus::create(), "__kt_focus_event", EventListener::Type::FOCUS},
        {EventListenerCustom::create("game_over", [](EventCustom*) {}), "game_over", EventListener::Type::CUSTOM},
    };
    for (const Case& c : cases) {
        // The cases share the expectations below, so a failure there would not say which listener
        // it concerns; the trace adds the id to the message.
        SCOPED_TRACE(c.id);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(ListenerPeer::listenerID(c.listener), c.id);
        EXPECT_EQ(ListenerPeer::type(c.listener), c.type);
        EXPECT_FALSE(ListenerPeer::isRegistered(c.listener));
        // A new listener is paused and yet enabled: the two are separate states, and both are
        // checked so that they are not merged by mistake.
        EXPECT_TRUE(ListenerPeer::isPaused(c.listener));
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_EQ(ListenerPeer::node(c.listener), nullptr);
        // Autoreleased: the pool holds the only reference.
        EXPECT_EQ(c.listener->getReferenceCount(), 1u);
    }
    // The controller kind has no row in the table above; only its id constant and the number of
    // its kind are pinned.
    EXPECT_EQ(EventListenerController::LISTENER_ID, "__kt_controller");
    // The cast fixes the numeric value, so an enumerator inserted ahead of this one would fail
    // here.
    EXPECT_EQ(static_cast<int>(EventListener::Type::GAME_CONTROLLER), 7);
}

TEST_F(EventListenerTest, CheckAvailableNeedsTheRequiredCallbacks)
{
    // A moved callback alone is not enough for a one-by-one listener; adding the began callback is
    // what makes it available.
    auto oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchMoved = [](Touch*, Event*) {};
    EXPECT_FALSE(oneByOne->checkAvailable());
    oneByOne->onTouchBegan = [](Touch*, Event*) { return true; };
    EXPECT_TRUE(oneByOne->checkAvailable());

    // Here a single callback is enough, and it need not be the began one: cancelled alone turns
    // the answer from false to true.
    auto allAtOnce = EventListenerTouchAllAtOnce::create();
    EXPECT_FALSE(allAtOnce->checkAvailable());
    allAtOnce->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
    EXPECT_TRUE(allAtOnce->checkAvailable());

    // The released callback alone is enough; onKeyPressed stays unset.
    auto keyboard = EventListenerKeyboard::create();
    EXPECT_FALSE(keyboard->checkAvailable());
    keyboard->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    EXPECT_TRUE(keyboard->checkAvailable());

    // A mouse listener is available with no callback set at all.
    EXPECT_TRUE(EventListenerMouse::create()->checkAvailable());
    // The acceleration listener is accepted even without its callback.
    EXPECT_TRUE(EventListenerAcceleration::create(nullptr)->checkAvailable());

    auto focus = EventListenerFocus::create();
    EXPECT_FALSE(focus->checkAvailable());
    focus->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
    EXPECT_TRUE(focus->checkAvailable());

    // A name without a callback is not enough for a custom listener.
    EXPECT_FALSE(EventListenerCustom::create("x", nullptr)->checkAvailable());
    EXPECT_TRUE(EventListenerCustom::create("x", [](EventCustom*) {})->checkAvailable());
}

TEST_F(EventListenerTest, KeyboardRoutesByPressedFlag)
{
    std::vector<std::string> log;
    // Only onKeyReleased is set at first, so of the two events routed below the press leaves no
    // entry and the release leaves one.
    auto keyboard = EventListenerKeyboard::create();
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode code, Event* e) {
        log.push_back("released " + std::to_string(static_cast<int>(code)));
    };

    EventKeyboard press(EventKeyboard::KeyCode::KEY_A, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_A, false);
    ListenerPeer::route(keyboard, &press);
    ListenerPeer::route(keyboard, &release);
    // Fatal, because log[0] on an empty vector would be out of range.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "released " + std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_A)));

    // Set after the listener has already routed events: the callback is looked up on each routing,
    // so the same press event that was skipped before is now delivered.
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event* e) {
        // The callback gets the very event object that was routed, not a copy.
        EXPECT_EQ(e, &press);
        log.push_back("pressed");
    };
    ListenerPeer::route(keyboard, &press);
    EXPECT_EQ(log.back(), "pressed");
}

TEST_F(EventListenerTest, MouseRoutesByKindAndIgnoresKindNone)
{
    std::vector<std::string> log;
    auto mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&](Event*) { log.push_back("down"); };
    mouse->onMouseUp = [&](Event*) { log.push_back("up"); };
    mouse->onMouseMove = [&](Event*) { log.push_back("move"); };
    mouse->onMouseScroll = [&](Event*) { log.push_back("scroll"); };

    // Six events go in and four entries come out: NONE and the value 9, cast from a plain int,
    // reach no callback. Since the log is compared as a whole, a stray or doubled call fails as
    // well as a missing one.
    const EventMouse::MouseEventType kinds[] = {
        EventMouse::MouseEventType::NONE, EventMouse::MouseEventType::DOWN, EventMouse::MouseEventType::UP,
        EventMouse::MouseEventType::MOVE, EventMouse::MouseEventType::SCROLL,
        static_cast<EventMouse::MouseEventType>(9)};
    for (auto kind : kinds) {
        EventMouse event(kind);
        ListenerPeer::route(mouse, &event);
    }
    EXPECT_EQ(log, (std::vector<std::string> {"down", "up", "move", "scroll"}));

    // Missing callbacks are skipped.
    auto bare = EventListenerMouse::create();
    EventMouse down(EventMouse::MouseEventType::DOWN);
    // No expectation follows; the check is that routing returns normally although onMouseDown is
    // unset.
    ListenerPeer::route(bare, &down);
}

TEST_F(EventListenerTest, AccelerationGetsTheEventsCopyOfTheSample)
{
    Acceleration sample;
    sample.x = 0.5;
    sample.y = -1.0;
    sample.z = 0.25;
    sample.timestamp = 12.5;
    EventAcceleration event(sample);
    sample.x = 99.0; // the event keeps its own copy

    Acceleration* received = nullptr;
    // Copied inside the callback, so that the value seen during routing can be compared
    // afterwards. It must be 0.5, the value when the event was built, and not the 99.0 written to
    // the sample later.
    double receivedX = 0;
    auto listener = EventListenerAcceleration::create([&](Acceleration* acc, Event* e) {
        received = acc;
        receivedX = acc->x;
        EXPECT_EQ(e, &event);
        EXPECT_EQ(acc->y, -1.0);
        EXPECT_EQ(acc->z, 0.25);
        EXPECT_EQ(acc->timestamp, 12.5);
    });
    ListenerPeer::route(listener, &event);
    // Also proves that the callback ran; otherwise the expectations inside the lambda would be
    // skipped without a failure.
    ASSERT_NE(received, nullptr);
    // The pointer leads to the event's own sample, so it is valid only as long as the event lives.
    EXPECT_NE(received, &sample);
    EXPECT_EQ(receivedX, 0.5);
}

TEST_F(EventListenerTest, FocusGetsLosingThenGainingWidget)
{
    int losing = 0;
    int gaining = 0;
    // These are addresses of local ints, not widgets. They may be compared but never dereferenced,
    // so the test relies on the event and the listener merely passing them on.
    auto losingWidget = reinterpret_cast<ui::Widget*>(&losing);
    auto gainingWidget = reinterpret_cast<ui::Widget*>(&gaining);

    std::vector<ui::Widget*> got;
    auto listener = EventListenerFocus::create();
    listener->onFocusChanged = [&](ui::Widget* lose, ui::Widget* get) {
        got.push_back(lose);
        got.push_back(get);
    };
    EventFocus event(losingWidget, gainingWidget);
    ListenerPeer::route(listener, &event);
    // Losing is pushed first, so swapped arguments would give the reverse order and fail.
    EXPECT_EQ(got, (std::vector<ui::Widget*> {losingWidget, gainingWidget}));
}

TEST_F(EventListenerTest, CustomGetsTheEventWithItsUserData)
{
    int payload = 7;
    EventCustom* received = nullptr;
    auto listener = EventListenerCustom::create("score", [&](EventCustom* e) { received = e; });
    EventCustom event("score");
    // The event hands back the same pointer later, so the payload has to outlive its use.
    event.setUserData(&payload);
    ListenerPeer::route(listener, &event);
    // Fatal, because received stays null if the callback was not called, and the next lines
    // dereference it.
    ASSERT_EQ(received, &event);
    EXPECT_EQ(received->getUserData(), &payload);
    EXPECT_EQ(received->getEventName(), "score");

    // An empty callback is tolerated by the routing function.
    auto empty = EventListenerCustom::create("score", nullptr);
    ListenerPeer::route(empty, &event);
}

TEST_F(EventListenerTest, CloneCopiesCallbacksAndRoutesToItsOwn)
{
    std::vector<std::string> log;
    auto keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { log.push_back("original"); };

    // The result has the concrete type, so callbacks can be replaced on the copy without a cast.
    EventListenerKeyboard* copy = keyboard->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, keyboard);
    EXPECT_EQ(copy->getReferenceCount(), 1u); // autoreleased
    EXPECT_TRUE(ListenerPeer::isPaused(copy));
    EXPECT_FALSE(ListenerPeer::isRegistered(copy));

    EventKeyboard press(EventKeyboard::KeyCode::KEY_SPACE, true);
    ListenerPeer::route(copy, &press);
    // The copy took over the callback, including its reference to this log, so routing to the copy
    // writes "original".
    EXPECT_EQ(log, (std::vector<std::string> {"original"}));

    // The clone's routing calls the clone's callbacks, not the original's.
    copy->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { log.push_back("copy"); };
    ListenerPeer::route(copy, &press);
    ListenerPeer::route(keyboard, &press);
    // One entry came from the copy before its callback was replaced, then "copy" from the new
    // callback, then "original" from the source listener, which the replacement left untouched.
    EXPECT_EQ(log, (std::vector<std::string> {"original", "copy", "original"}));

    auto custom = EventListenerCustom::create("ping", [&](EventCustom*) { log.push_back("custom"); });
    // A custom clone has to carry both the event name, which serves as its listener id, and the
    // callback.
    EventListenerCustom* customCopy = custom->clone();
    ASSERT_NE(customCopy, nullptr);
    EXPECT_EQ(ListenerPeer::listenerID(customCopy), "ping");
    EXPECT_TRUE(customCopy->checkAvailable());
    EventCustom ping("ping");
    ListenerPeer::route(customCopy, &ping);
    EXPECT_EQ(log.back(), "custom");

    auto acc = EventListenerAcceleration::create([&](Acceleration*, Event*) { log.push_back("acc"); });
    EventAcceleration sample {Acceleration()};
    ListenerPeer::route(acc->clone(), &sample);
    EXPECT_EQ(log.back(), "acc");

    // Only the ended callback is set, so the copy must show that one, leave began empty and still
    // count as available.
    auto allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
    EventListenerTouchAllAtOnce* allCopy = allAtOnce->clone();
    EXPECT_TRUE(allCopy->onTouchesEnded != nullptr);
    EXPECT_TRUE(allCopy->onTouchesBegan == nullptr);
    EXPECT_TRUE(allCopy->checkAvailable());
}

TEST_F(EventListenerTest, OneByOneCloneKeepsSwallowFlagAndCallbacks)
{
    auto listener = EventListenerTouchOneByOne::create();
    // Swallowing is off by default, so the true read from the copy below can only come from the
    // flag set on the source.
    EXPECT_FALSE(listener->isSwallowTouches());
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->onTouchEnded = [](Touch*, Event*) {};

    EventListenerTouchOneByOne* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_TRUE(copy->onTouchBegan != nullptr);
    EXPECT_TRUE(copy->onTouchEnded != nullptr);
    // A callback that was unset in the source stays unset in the copy.
    EXPECT_TRUE(copy->onTouchMoved == nullptr);
    // The copy starts with no claimed touches.
    EXPECT_TRUE(OneByOnePeer::claimed(copy).empty());
}
