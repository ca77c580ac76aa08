/*
 * Follows one Touch through three setTouchInfo calls and checks its id and its start, previous and
 * current points.
 */
#include "kite/base/events/Touch.h"

#include <gtest/gtest.h>

using namespace kite;

TEST(TouchTest, FirstInfoFixesStartAndLaterOnesShiftPrevious)
{
    Touch touch;
    touch.setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_EQ(touch.getLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
    // Start, previous and current are equal after the first move.
    EXPECT_EQ(touch.getDelta(), Vec2(0.0f, 0.0f));

    // The points run (10, 20), (15, 18), (30, 40): previous ends one step behind at (15, 18),
    // start never moves, and the id follows the last call.
    touch.setTouchInfo(3, 15.0f, 18.0f);
    touch.setTouchInfo(4, 30.0f, 40.0f);
    EXPECT_EQ(touch.getID(), 4);
    EXPECT_EQ(touch.getLocationInView(), Vec2(30.0f, 40.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(15.0f, 18.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
}
