/*
 * Checks the event objects alone, with no listener involved: events are built on the stack and
 * their state is read back before and after the setters run. The EventTest cases cover the kinds,
 * the stop flag and the touch list, while the EventMouseTest cases cover the button, scroll and
 * cursor data. Call order matters for the cursor, because each new position pushes the last one
 * into the previous point.
 */
#include "kite/base/events/EventCustom.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/events/EventMouse.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/events/Touch.h"

#include <gtest/gtest.h>

using namespace kite;

TEST(EventTest, KindsAndFreshState)
{
    // Pins the numbers behind the first and a later kind, so reordering the enumerators fails
    // here.
    EXPECT_EQ(static_cast<int>(Event::Type::TOUCH), 0);
    EXPECT_EQ(static_cast<int>(Event::Type::CUSTOM), 6);

    EventCustom custom("boom");
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    EXPECT_EQ(custom.getEventName(), "boom");
    EXPECT_EQ(custom.getUserData(), nullptr);
    EXPECT_EQ(custom.getCurrentTarget(), nullptr);
    EXPECT_FALSE(custom.isStopped());
    custom.stopPropagation();
    EXPECT_TRUE(custom.isStopped());

    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, true);
    EXPECT_EQ(key.getType(), Event::Type::KEYBOARD);

    Event controller(Event::Type::GAME_CONTROLLER);
    EXPECT_EQ(controller.getType(), Event::Type::GAME_CONTROLLER);
}

TEST(EventTest, TouchEventHoldsBorrowedTouchesWithRoomForFifteen)
{
    EventTouch event;
    EXPECT_EQ(event.getType(), Event::Type::TOUCH);
    EXPECT_TRUE(event.getTouches().empty());
    // Room is reserved before any touch is set. The check is "at least", since a vector may
    // allocate more than was asked for.
    EXPECT_GE(event.getTouches().capacity(), 15u);

    Touch a;
    Touch b;
    event.setTouches({&a, &b});
    event.setEventCode(EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::CANCELLED);
    ASSERT_EQ(event.getTouches().size(), 2u);
    EXPECT_EQ(event.getTouches()[1], &b);
    // Still 1 after setTouches: the event stores the pointers without retaining, so the caller
    // must keep the touches alive while the event uses them.
    EXPECT_EQ(a.getReferenceCount(), 1u);
}

TEST(EventMouseTest, DefaultsAndAccessors)
{
    EventMouse event(EventMouse::MouseEventType::SCROLL);
    EXPECT_EQ(event.getType(), Event::Type::MOUSE);
    // A fresh event reads -1, which differs from button 0.
    EXPECT_EQ(event.getMouseButton(), -1);
    EXPECT_EQ(event.getCursorX(), 0.0f);
    EXPECT_EQ(event.getCursorY(), 0.0f);
    EXPECT_EQ(event.getScrollX(), 0.0f);
    EXPECT_EQ(event.getLocationInView(), Vec2(0.0f, 0.0f));

    event.setScrollData(1.5f, -2.0f);
    event.setMouseButton(2);
    EXPECT_EQ(event.getScrollX(), 1.5f);
    EXPECT_EQ(event.getScrollY(), -2.0f);
    EXPECT_EQ(event.getMouseButton(), 2);
}

TEST(EventMouseTest, CursorPositionKeepsFirstAsStartAndShiftsPrevious)
{
    EventMouse event(EventMouse::MouseEventType::MOVE);
    event.setCursorPosition(5.0f, 6.0f);
    EXPECT_EQ(event.getStartLocationInView(), Vec2(5.0f, 6.0f));
    EXPECT_EQ(event.getLocationInView(), Vec2(5.0f, 6.0f));
    // Unlike a touch, the first position does not become the previous point.
    EXPECT_EQ(event.getPreviousLocationInView(), Vec2(0.0f, 0.0f));

    // Second position: current becomes (8, 1), previous takes the old current (5, 6), and start
    // stays at the first point, which is also (5, 6).
    event.setCursorPosition(8.0f, 1.0f);
    EXPECT_EQ(event.getCursorX(), 8.0f);
    EXPECT_EQ(event.getCursorY(), 1.0f);
    EXPECT_EQ(event.getLocationInView(), Vec2(8.0f, 1.0f));
    EXPECT_EQ(event.getPreviousLocationInView(), Vec2(5.0f, 6.0f));
    EXPECT_EQ(event.getStartLocationInView(), Vec2(5.0f, 6.0f));
}
