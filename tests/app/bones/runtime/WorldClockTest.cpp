// The world clock: scaled time, play and stop, and removal during an advance.
#include "app/bones/runtime/WorldClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using bones::IAnimatable;
using bones::WorldClock;

// Records every time it is advanced and runs an optional action each time.
class RecordingAnimatable : public IAnimatable
{
public:
    void advanceTime(float passedTime) override
    {
        passed.push_back(passedTime);
        if (onAdvance)
            onAdvance();
    }
    std::vector<float> passed;
    std::function<void()> onAdvance;
};

TEST(WorldClockTest, AdvancesItsObjectsInOrderByTheScaledTime)
{
    WorldClock clock(5.f, 2.f);
    EXPECT_EQ(clock.getTime(), 0.f);
    std::vector<int> order;
    RecordingAnimatable a, b;
    a.onAdvance = [&] { order.push_back(1); };
    b.onAdvance = [&] { order.push_back(2); };
    clock.add(&a);
    clock.add(&b);
    clock.add(&a);
    clock.add(nullptr);
    ASSERT_EQ(clock.getAnimatableList().size(), 2u);

    clock.advanceTime(0.016f);
    EXPECT_FLOAT_EQ(clock.getTime(), 0.032f);
    ASSERT_EQ(a.passed.size(), 1u);
    EXPECT_FLOAT_EQ(a.passed[0], 0.032f);
    EXPECT_EQ(order, (std::vector<int> {1, 2}));

    // Negative and NaN times pass 0; a stopped clock does nothing at all.
    clock.advanceTime(-1.f);
    clock.advanceTime(std::nanf(""));
    EXPECT_EQ(a.passed[1], 0.f);
    EXPECT_EQ(a.passed[2], 0.f);
    clock.stop();
    clock.advanceTime(1.f);
    EXPECT_EQ(a.passed.size(), 3u);
    EXPECT_FLOAT_EQ(clock.getTime(), 0.032f);
    clock.play();
    clock.advanceTime(0.5f);
    EXPECT_EQ(a.passed.size(), 4u);
}

TEST(WorldClockTest, BadTimeScalesBecomeOne)
{
    for (float bad : {-0.5f, std::nanf("")}) {
        WorldClock clock(0.f, bad);
        EXPECT_EQ(clock.getTimeScale(), 1.f);
        clock.setTimeScale(3.f);
        clock.setTimeScale(bad);
        EXPECT_EQ(clock.getTimeScale(), 1.f);
    }
    EXPECT_EQ(WorldClock::getInstance(), &WorldClock::clock);
    EXPECT_EQ(WorldClock::getInstance()->getTimeScale(), 1.f);
}

TEST(WorldClockTest, RemovalDuringAnAdvanceIsCompactedAfterThePass)
{
    WorldClock clock;
    RecordingAnimatable a, b, c, late;
    clock.add(&a);
    clock.add(&b);
    clock.add(&c);
    // b removes itself and c; a new object added in the pass waits for the next one.
    b.onAdvance = [&] {
        clock.remove(&b);
        clock.remove(&c);
        clock.add(&late);
    };
    clock.advanceTime(1.f);
    EXPECT_EQ(b.passed.size(), 1u);
    EXPECT_TRUE(c.passed.empty());
    EXPECT_TRUE(late.passed.empty());
    EXPECT_EQ(clock.getAnimatableList(), (std::vector<IAnimatable*> {&a, &late}));

    clock.advanceTime(1.f);
    EXPECT_EQ(a.passed.size(), 2u);
    EXPECT_EQ(late.passed.size(), 1u);
    clock.remove(&b); // absent: ignored
    EXPECT_EQ(clock.getAnimatableList().size(), 2u);
}

TEST(WorldClockTest, RemoveAllAndDisposeInsideAnAdvanceWaitForItsEnd)
{
    for (bool dispose : {false, true}) {
        WorldClock clock;
        RecordingAnimatable a, b, c;
        clock.add(&a);
        clock.add(&b);
        clock.add(&c);
        b.onAdvance = [&] {
            if (dispose)
                clock.dispose();
            else
                clock.removeAll();
            clock.add(&a);
        };
        clock.advanceTime(1.f);
        EXPECT_EQ(a.passed.size(), 1u);
        EXPECT_TRUE(c.passed.empty());
        // Only what was added after the clear stays.
        EXPECT_EQ(clock.getAnimatableList(), (std::vector<IAnimatable*> {&a}));
    }
}

TEST(WorldClockTest, NestedClocksAdvanceButNeverThemselves)
{
    WorldClock outer(0.f, 2.f), inner(0.f, 3.f);
    RecordingAnimatable leaf;
    inner.add(&leaf);
    outer.add(&inner);
    outer.advanceTime(1.f);
    ASSERT_EQ(leaf.passed.size(), 1u);
    EXPECT_FLOAT_EQ(leaf.passed[0], 6.f);

    // A clock added to itself, or to a clock it reaches, would advance for ever.
    outer.add(&outer);
    inner.add(&outer);
    EXPECT_FALSE(outer.contains(&outer));
    EXPECT_FALSE(inner.contains(&outer));
}

} // namespace
