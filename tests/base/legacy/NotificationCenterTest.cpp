#include "kite/base/legacy/NotificationCenter.h"

#include <gtest/gtest.h>

using kite::__NotificationCenter;

TEST(NotificationCenterTest, HandlerLookupByName)
{
    __NotificationCenter* center = new __NotificationCenter();
    // No observer list yet.
    EXPECT_EQ(center->getObserverHandlerByName("ready"), 0);

    ASSERT_TRUE(center->addObserver("ready", 11));
    ASSERT_TRUE(center->addObserver("done", 22));
    ASSERT_TRUE(center->addObserver("ready", 33));
    ASSERT_TRUE(center->addObserver("", 44));

    const struct
    {
        const char* name;
        int handler;
    } cases[] = {
        {"ready", 11}, // the first observer of the name wins
        {"done", 22},
        {"Ready", 0},
        {"missing", 0},
        {"", 0}, // the empty name never matches, even when registered
    };
    for (const auto& c : cases)
        EXPECT_EQ(center->getObserverHandlerByName(c.name), c.handler) << '"' << c.name << '"';

    center->release();
}
