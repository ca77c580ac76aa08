// Common::getTime: seconds since 1970 with the microseconds kept.

#include <gtest/gtest.h>

#include <chrono>

#include "app/platform/Common.h"

using kite::Common;

// Fixed durations go through secondsOf and are compared with known doubles; getTime, whose value
// cannot be known beforehand, is bracketed between two readings of the system clock.
TEST(Common, TimeKeepsTheMicrosecondsAsTheFraction)
{
    const struct
    {
        long long seconds;
        long microseconds;
        double expected;
    } cases[] = {
        {0, 0, 0.0},
        {1, 250000, 1.25},
        {1700000000, 250000, 1700000000.25},
        {1700000000, 999999, 1700000000.999999},
    };
    // EXPECT_DOUBLE_EQ allows 4 representable steps. Near 1700000000 a step is 2^-22 s, about 0.24
    // us, so even there a result off by a whole microsecond fails.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, Common::secondsOf(std::chrono::seconds(c.seconds) + std::chrono::microseconds(c.microseconds)))
            << c.seconds << " s " << c.microseconds << " us";

    auto wallClock = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    const double before = wallClock();
    const double now = Common::getTime();
    const double after = wallClock();
    // The slack admits a time cut to whole microseconds, which can fall just below a finer reading
    // taken before it.
    EXPECT_LE(before - 1e-6, now);
    EXPECT_GE(after + 1e-6, now);
    EXPECT_EQ(Common::getInstance(), Common::getInstance());
}
