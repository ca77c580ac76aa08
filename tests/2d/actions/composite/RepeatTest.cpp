// Repeats: boundaries and restarts, instant inner actions, the last
// execution, and the overshoot of a repeat-forever.

#include "kite/2d/actions/composite/Repeat.h"
#include "kite/2d/actions/composite/RepeatForever.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/actions/composite/Spawn.h"

#include "tests/2d/actions/ActionTestSupport.h"

#include <algorithm>
#include <string>

namespace kite {
namespace test {
namespace {

using RepeatTest = ActionFixture;

// Steps repeats through the manager and compares the entries, starts and stops of their inner
// actions with the expected ones. A repeat maps its own progress onto the executions of its inner
// action, while a repeat-forever steps its inner action directly and restarts it with the time
// left over. Instant inner actions follow a separate count, and a new inner action is checked for
// holding the repeat before it is taken. The first step after a start counts zero time, so the
// expected frames begin at progress 0.
TEST_F(RepeatTest, IntervalInnerRestartsAtEachBoundaryAndEndsAtOne)
{
    Repeat* repeat = run(Repeat::create(RecordingInterval::create(1, "a", &journal), 3));
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->getDuration(), 3.0f);
    EXPECT_EQ(journal, ActionJournal {"a start"});

    // 0.5 s frames: progress 0, 1/6, 1/3, 1/2, 2/3, 5/6, 1. The inner action
    // sees its own progress; the frame that passes a boundary finishes the
    // execution and continues the next one at the right point.
    EXPECT_EQ(recordFrames(7, 0.5f), (std::vector<ActionJournal> {
                                         {"a 0"},
                                         {"a 0.5"},
                                         {"a 1"},
                                         {"a 1", "a stop", "a start", "a 0.5"},
                                         {"a 1"},
                                         {"a 1", "a stop", "a start", "a 0.5"},
                                         {"a 1", "a stop", "a stop"},
                                     }));
    EXPECT_FALSE(running()) << "done when the third execution ends";
}

TEST_F(RepeatTest, LastExecutionIsNotRestarted)
{
    // For these durations and counts the last boundary is just below 1 after
    // rounding; the inner action is still executed exactly `times` times.
    struct Case
    {
        float innerDuration;
        unsigned int times;
    };
    for (const Case& c : {Case {0.45f, 10}, Case {0.45f, 15}, Case {1.0f, 3}, Case {0.1f, 7}}) {
        SCOPED_TRACE(std::to_string(c.innerDuration) + " x " + std::to_string(c.times));
        RecordingInterval* inner = RecordingInterval::create(c.innerDuration);
        run(Repeat::create(inner, c.times));
        // A run takes about three steps per execution plus the zero-time first one, at most 46
        // here. The cap only keeps a repeat that never finishes from hanging the test.
        for (int frame = 0; frame < 1000 && running(); ++frame)
            manager->update(c.innerDuration / 3.0f);
        ASSERT_FALSE(running());
        // A restart at the rounded last boundary would show up here as one start too many.
        EXPECT_EQ(inner->starts, static_cast<int>(c.times));
        EXPECT_EQ(inner->lastProgress, 1.0f);
    }
}

// The first step counts zero time and executes nothing; the second covers the whole duration and
// executes count minus one times, so a count of 3 gives 2.
TEST_F(RepeatTest, InstantInnerRunsCountMinusOneTimesOnTheSecondStep)
{
    struct Case
    {
        unsigned int times;
        // A clone has to start from the count that was asked for. If it took one off again, a
        // count of 3 would give 1 execution and not 2.
        bool cloned;
        int afterFirstStep;
        int afterSecondStep;
        bool doneAfterFirstStep;
    };
    // The count is unsigned, so taking one from 0 would wrap to a huge number. The rows for 0
    // expect the same as for 1: no execution, and done after the first step.
    const Case cases[] = {
        {3, false, 0, 2, false},
        {3, true, 0, 2, false},
        {1, false, 0, 0, true},
        {0, false, 0, 0, true},
        {0, true, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.times) + (c.cloned ? ", cloned" : ""));
        int executions = 0;
        Repeat* repeat = Repeat::create(CountingInstant::create(&executions), c.times);
        run(c.cloned ? repeat->clone() : repeat);
        manager->update(0.5f);
        EXPECT_EQ(executions, c.afterFirstStep);
        EXPECT_EQ(running(), !c.doneAfterFirstStep);
        // Also called when the action has already finished, to show that no late execution
        // follows.
        manager->update(0.5f);
        EXPECT_EQ(executions, c.afterSecondStep);
        EXPECT_FALSE(running());
    }
}

TEST_F(RepeatTest, CloneAndReverseKeepTheCount)
{
    Repeat* repeat = Repeat::create(RecordingInterval::create(0.5f, "a", &journal), 2);
    Repeat* reversed = repeat->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getDuration(), 1.0f);
    run(reversed);
    // The first frame counts zero time and the other four add up to 1 s, the length of two
    // executions of 0.5 s.
    frames(5, 0.25f);
    EXPECT_EQ(journal.front(), "-a start");
    // The reverse has to repeat the reversed inner action as often as the original would.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "-a start"), 2);
    EXPECT_FALSE(running());

    EXPECT_EQ(repeat->clone()->getDuration(), 1.0f);
    EXPECT_EQ(Repeat::create(nullptr, 3), nullptr);
    RecordingInterval* irreversible = RecordingInterval::create(1);
    irreversible->reversible = false;
    EXPECT_EQ(Repeat::create(irreversible, 2)->reverse(), nullptr);
}

TEST_F(RepeatTest, InnerActionThatHoldsTheRepeatIsRefused)
{
    // A script can hand a repeat any action as its new inner action; one that
    // holds the repeat (itself, or a composite around it) would step itself
    // without end, so the old inner action stays.
    RecordingInterval* inner = RecordingInterval::create(1);
    Repeat* repeat = Repeat::create(inner, 2);
    RepeatForever* forever = RepeatForever::create(RecordingInterval::create(1));
    ActionInterval* other = RecordingInterval::create(1);
    // The holders are nested step by step: the sequence holds the repeat directly, the spawn holds
    // it through the sequence, and the last repeat-forever holds it through a further repeat.
    Sequence* around = Sequence::createWithTwoActions(other, repeat);
    Spawn* spawnAround = Spawn::createWithTwoActions(around, other);
    RepeatForever* foreverAround = RepeatForever::create(Repeat::create(spawnAround, 1));

    repeat->setInnerAction(repeat);
    EXPECT_EQ(repeat->getInnerAction(), inner);
    repeat->setInnerAction(around);
    EXPECT_EQ(repeat->getInnerAction(), inner);
    // Here the repeat sits two levels down, so looking at the direct parts of the new inner action
    // is not enough.
    repeat->setInnerAction(spawnAround);
    EXPECT_EQ(repeat->getInnerAction(), inner);
    // This action is a part of the sequence around the repeat but does not hold the repeat, so
    // taking it closes no cycle.
    repeat->setInnerAction(other);
    EXPECT_EQ(repeat->getInnerAction(), other) << "an action inside no cycle is taken";

    ActionInterval* foreverInner = forever->getInnerAction();
    forever->setInnerAction(forever);
    EXPECT_EQ(forever->getInnerAction(), foreverInner);
    Repeat* foreverInRepeat = Repeat::create(Sequence::createWithTwoActions(other, forever), 1);
    forever->setInnerAction(foreverInRepeat);
    EXPECT_EQ(forever->getInnerAction(), foreverInner);
    // A deep tree is no reason to refuse: this one holds the other repeat, but nowhere this
    // repeat-forever.
    forever->setInnerAction(foreverAround);
    EXPECT_EQ(forever->getInnerAction(), foreverAround);
}

using RepeatForeverTest = ActionFixture;

TEST_F(RepeatForeverTest, RestartCarriesTheOvershoot)
{
    struct Case
    {
        float secondDelta;
        ActionJournal secondFrame;
    };
    // With a second delta of 1.25 the inner action is set to 1 and restarted, then stepped by 0,
    // which uses up the ignored first step, and by the 0.25 left over. With 3.5 the excess is 2.5,
    // of which only the remainder 0.5 is used. No stop is recorded between the runs.
    const Case cases[] = {
        {0.5f, {"a 0.5"}},
        {1.25f, {"a 1", "a start", "a 0", "a 0.25"}},
        {3.5f, {"a 1", "a start", "a 0", "a 0.5"}}, // more than one run over: only the remainder counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondDelta);
        run(RepeatForever::create(RecordingInterval::create(1, "a", &journal)));
        // Drops the entry that the start itself recorded.
        journal.clear();
        manager->update(0.5f);
        EXPECT_EQ(journal, ActionJournal {"a 0"});
        journal.clear();
        manager->update(c.secondDelta);
        EXPECT_EQ(journal, c.secondFrame);
        // 25 s of stepping, many runs of a 1 s action, without ever being done.
        frames(50, 0.5f);
        EXPECT_TRUE(running()) << "never done";
        manager->removeAllActions();
    }
}

TEST_F(RepeatForeverTest, TakesNoTimeInsideACompositeAndIsNeverStopped)
{
    RecordingInterval* inner = RecordingInterval::create(1);
    RepeatForever* forever = RepeatForever::create(inner);
    EXPECT_EQ(forever->getDuration(), 0.0f);
    EXPECT_FALSE(forever->isDone());

    Sequence* sequence = Sequence::createWithTwoActions(forever, RecordingInterval::create(1));
    // The repeat-forever adds 0 to the 1 s of the second part.
    EXPECT_EQ(sequence->getDuration(), 1.0f);
    run(sequence);
    frames(3, 0.5f);
    EXPECT_FALSE(running());
    // A sequence drives its parts through update and not step, so the inner action never advances
    // there.
    EXPECT_EQ(inner->updates, 0) << "its own update does nothing";

    // Removed from the manager, it does not stop its inner action.
    run(forever);
    frames(2, 0.5f);
    manager->removeAllActions();
    forever->stop();
    // The count also covers the sequence above, in which the repeat-forever was a part that came
    // to its end.
    EXPECT_EQ(inner->stops, 0);

    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_NE(forever->clone(), nullptr);
    // The repeat-forever holds this very action, so the flag takes effect on the existing object.
    inner->reversible = false;
    EXPECT_EQ(forever->reverse(), nullptr);
}

} // namespace
} // namespace test
} // namespace kite
