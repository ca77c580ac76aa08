// Interval stepping: frame deltas become a progress from 0 to 1, and the
// manager stops and removes the action in the frame it reaches its end.

#include "kite/2d/actions/ActionInterval.h"

#include "tests/2d/actions/ActionTestSupport.h"

#include <limits>

namespace kite {
namespace test {
namespace {

using ActionIntervalTest = ActionFixture;

// Feeds frame deltas to interval actions that record the progress they are given, mostly through
// the manager and once by calling step directly. The first delta after a start only sets the
// progress to 0; later ones add up and are divided by the duration. The manager stops and removes
// an action once it is done, and a further run starts counting from 0 again.
TEST_F(ActionIntervalTest, ProgressFollowsTheFrameDeltas)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float duration;
        std::vector<float> deltas;
        ActionJournal expected;
        bool runningAfter;
    };
    // In the first case three deltas of 0.5 add up to 1 because the first is dropped. The last
    // case reaches progress 1 without being done, so it stays in the manager.
    const Case cases[] = {
        {"1 s in 0.5 s frames", 1.0f, {0.5f, 0.5f, 0.5f}, {"a 0", "a 0.5", "a 1", "a stop"}, false},
        {"the first delta is dropped", 1.0f, {5.0f, 0.25f}, {"a 0", "a 0.25"}, true},
        {"a zero duration takes the epsilon", 0.0f, {0.5f, 0.5f}, {"a 0", "a 1", "a stop"}, false},
        {"a negative delta holds at 0", 1.0f, {0.5f, -0.5f}, {"a 0", "a 0"}, true},
        {"a delta that is not a number gives 1", 1.0f, {0.5f, nan}, {"a 0", "a 1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        run(RecordingInterval::create(c.duration, "a", &journal));
        journal.clear(); // the start
        for (float dt : c.deltas)
            manager->update(dt);
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(running(), c.runningAfter);
        // Some cases leave their action running, and it would be stepped along with the next one.
        manager->removeAllActions();
    }
}

TEST_F(ActionIntervalTest, ZeroDurationIsReplacedOnlyAtInitialisation)
{
    RecordingInterval* action = RecordingInterval::create(0.0f);
    EXPECT_EQ(action->getDuration(), ActionInterval::MIN_DURATION);
    EXPECT_EQ(ActionInterval::MIN_DURATION, 1.1920929e-7f);

    // Set afterwards, 0 is kept, and stepping still divides by the epsilon.
    action->setDuration(0.0f);
    action->startWithTarget(node);
    action->step(0.1f);
    action->step(0.1f);
    // The first step is dropped and the second has 0.1 divided by the epsilon, which is held at 1.
    EXPECT_EQ(action->lastProgress, 1.0f);
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(action->getAmplitudeRate(), 0.0f);
}

TEST_F(ActionIntervalTest, StartingAgainResetsTheRunState)
{
    RecordingInterval* action = run(RecordingInterval::create(1.0f));
    // The manager releases the action when it finishes, and the test starts the same object again.
    action->retain();
    frames(3, 0.5f);
    ASSERT_FALSE(running());
    EXPECT_EQ(action->getElapsed(), 1.0f);

    run(action);
    EXPECT_EQ(action->getElapsed(), 0.0f);
    frames(2, 0.5f);
    EXPECT_EQ(action->lastProgress, 0.5f) << "the first delta after the restart was dropped again";
    action->release();
}

} // namespace
} // namespace test
} // namespace kite
