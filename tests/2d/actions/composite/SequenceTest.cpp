// Sequences: when each part starts, runs and stops, the creators' shapes,
// and reverse and clone.

#include "kite/2d/actions/composite/Sequence.h"

#include "tests/2d/actions/ActionTestSupport.h"
#include "kite/2d/actions/composite/ExtraAction.h"

#include <functional>

namespace kite {
namespace test {
namespace {

using SequenceTest = ActionFixture;

// Checks how a sequence divides its progress between two parts: the split is the first part's
// share of the duration, and progress at the split already belongs to the second part. Parts start
// when they are first reached and stop when the sequence moves past them, in either direction.
// Most tests step through the manager, where the first frame counts zero time, and one calls
// update directly to jump over parts. The others cover durations, refused arguments, retained
// parts and the reverse.
TEST_F(SequenceTest, PartsRunOneAfterTheOther)
{
    int executions = 0;
    struct Case
    {
        const char* name;
        // The journal and the counter are passed in because the table is built before any action
        // exists, and the lambdas capture nothing.
        std::function<Sequence*(ActionJournal*, int*)> make;
        // One line per frame of 0.5 s; the first entries are what the
        // start itself records.
        std::vector<ActionJournal> frames;
    };
    // In the first case both parts last 1 s, so the split is at 0.5. The third frame lands on it
    // and both finishes "a" and starts "b" at 0. A first part without duration puts the split at
    // 0, an instant second part puts it at 1.
    const Case cases[] = {
        {"two interval parts split at their share",
         [](ActionJournal* j, int*) {
             return Sequence::createWithTwoActions(RecordingInterval::create(1, "a", j), RecordingInterval::create(1, "b", j));
         },
         {{"a start", "a 0"}, {"a 0.5"}, {"a 1", "a stop", "b start", "b 0"}, {"b 0.5"}, {"b 1", "b stop"}}},
        {"an instant first part runs at the first update, then the second starts",
         [](ActionJournal* j, int* n) {
             return Sequence::createWithTwoActions(CountingInstant::create(n, "i", j), RecordingInterval::create(1, "a", j));
         },
         {{"i!", "a start", "a 0"}, {"a 0.5"}, {"a 1", "a stop"}}},
        {"an instant second part runs when the progress reaches 1",
         [](ActionJournal* j, int* n) {
             return Sequence::createWithTwoActions(RecordingInterval::create(1, "a", j), CountingInstant::create(n, "i", j));
         },
         {{"a start", "a 0"}, {"a 0.5"}, {"a 1", "a stop", "i!"}}},
        {"two instant parts run on the first step and finish on the second",
         [](ActionJournal* j, int* n) {
             // Their joint duration is raised to the minimum, so the zero-time first frame runs
             // both parts but cannot finish the sequence; that takes a second frame.
             return Sequence::createWithTwoActions(CountingInstant::create(n, "i", j), CountingInstant::create(n, "k", j));
         },
         {{"i!", "k!"}, {}}},
        {"one action alone behaves as that action",
         [](ActionJournal* j, int*) { return Sequence::create(RecordingInterval::create(1, "a", j), nullptr); },
         {{"a start", "a 0"}, {"a 0.5"}, {"a 1", "a stop"}}},
        {"a chain of three runs left to right",
         [](ActionJournal* j, int*) {
             // The whole lasts 1.5 s, so each 0.5 s frame lands on the end of a part and no value
             // between 0 and 1 is recorded.
             return Sequence::create(RecordingInterval::create(0.5f, "a", j), RecordingInterval::create(0.5f, "b", j),
                                     RecordingInterval::create(0.5f, "c", j), nullptr);
         },
         {{"a start", "a 0"},
          {"a 1", "a stop", "b start", "b 0"},
          {"b 1", "b stop", "c start", "c 0"},
          {"c 1", "c stop"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Sequence* sequence = c.make(&journal, &executions);
        ASSERT_NE(sequence, nullptr);
        run(sequence);
        // The number of expected lines also sets the number of frames, so a case must list a frame
        // that records nothing as an empty line.
        EXPECT_EQ(recordFrames(static_cast<int>(c.frames.size()), 0.5f), c.frames);
        EXPECT_FALSE(running()) << "stopped and removed in the last frame";
    }
}

TEST_F(SequenceTest, FirstUpdateBeyondTheFirstPartRunsItThroughOnce)
{
    // Driven straight through update, as an ease or a reverse-time would.
    RecordingInterval* a = RecordingInterval::create(1, "a", &journal);
    RecordingInterval* b = RecordingInterval::create(1, "b", &journal);
    Sequence* sequence = Sequence::createWithTwoActions(a, b);
    // Started without the manager, so no first step is ignored and the progress is exactly what
    // update is given.
    sequence->startWithTarget(node);

    // The split is at 0.5 and the first part has not run yet, so it is started, set to 1 and
    // stopped first. The second then gets (0.75 - 0.5) / 0.5 = 0.5.
    sequence->update(0.75f);
    EXPECT_EQ(journal, (ActionJournal {"a start", "a 1", "a stop", "b start", "b 0.5"}));

    // Backwards into the first part: the second is set to 0 and stopped.
    journal.clear();
    // The first part had been stopped, so it is started again, at 0.25 / 0.5 = 0.5.
    sequence->update(0.25f);
    EXPECT_EQ(journal, (ActionJournal {"b 0", "b stop", "a start", "a 0.5"}));

    journal.clear();
    sequence->stop();
    EXPECT_EQ(journal, ActionJournal {"a stop"}) << "stop reaches the part that ran last";
    EXPECT_EQ(sequence->getTarget(), nullptr);
}

TEST_F(SequenceTest, CreatorsShapesAndRefusals)
{
    RecordingInterval* a = RecordingInterval::create(1.0f);
    RecordingInterval* b = RecordingInterval::create(2.0f);
    RecordingInterval* c = RecordingInterval::create(0.5f);

    Sequence* single = Sequence::create(a, nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getDuration(), 1.0f);
    EXPECT_EQ(Sequence::create(a, b, c, nullptr)->getDuration(), 3.5f);
    EXPECT_EQ(Sequence::create(a, nullptr, b, nullptr)->getDuration(), 1.0f) << "read up to the first null";
    // Two parts of duration 0 would add up to 0, which is raised to the minimum.
    EXPECT_EQ(Sequence::createWithTwoActions(ExtraAction::create(), ExtraAction::create())->getDuration(),
              ActionInterval::MIN_DURATION);

    Vector<FiniteTimeAction*> parts;
    // An empty list gives null and not an empty sequence.
    EXPECT_EQ(Sequence::create(parts), nullptr);
    parts.pushBack(a);
    EXPECT_EQ(Sequence::create(parts)->getDuration(), 1.0f);
    parts.pushBack(b);
    parts.pushBack(c);
    EXPECT_EQ(Sequence::create(parts)->getDuration(), 3.5f);

    EXPECT_EQ(Sequence::create(static_cast<FiniteTimeAction*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(a, nullptr), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(nullptr, a), nullptr);

    // The parts are retained by the sequence.
    const uint32_t refs = a->getReferenceCount();
    Sequence* holder = Sequence::createWithTwoActions(a, b);
    // Compared with a count read just before, since the sequences made above may still hold this
    // part.
    EXPECT_EQ(a->getReferenceCount(), refs + 1);
    holder->retain();
    holder->release();
}

TEST_F(SequenceTest, ReverseRunsTheReversedPartsInTheOtherOrder)
{
    Sequence* sequence = Sequence::createWithTwoActions(RecordingInterval::create(1, "a", &journal),
                                                        RecordingInterval::create(1, "b", &journal));
    // Each reversed part runs from 0 to 1 under its own start and stop. A reverse-time would
    // instead drive the original parts from 1 down to 0.
    run(sequence->reverse());
    frames(5, 0.5f);
    EXPECT_EQ(journal, (ActionJournal {"-b start", "-b 0", "-b 0.5", "-b 1", "-b stop", "-a start", "-a 0", "-a 0.5", "-a 1", "-a stop"}));

    RecordingInterval* irreversible = RecordingInterval::create(1);
    irreversible->reversible = false;
    // One part without a reverse is enough to make the whole reverse null.
    EXPECT_EQ(Sequence::createWithTwoActions(irreversible, RecordingInterval::create(1))->reverse(), nullptr);
}

} // namespace
} // namespace test
} // namespace kite
