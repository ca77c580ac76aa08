// Spawns: both parts together, the shorter lengthened by a delay, and the
// creators' shapes.

#include "kite/2d/actions/composite/Spawn.h"

#include "tests/2d/actions/ActionTestSupport.h"

namespace kite {
namespace test {
namespace {

using SpawnTest = ActionFixture;

// A move of 2 s beside a fade of 1 s: the fade is followed by a delay of 1 s, so both sides fill
// the spawn's 2 s.
TEST_F(SpawnTest, ShorterPartIsLengthenedAndRunsFirstForwardsLastReversed)
{
    Spawn* spawn = Spawn::createWithTwoActions(RecordingInterval::create(2, "move", &journal),
                                               RecordingInterval::create(1, "fade", &journal));
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->getDuration(), 2.0f);
    Spawn* reversed = spawn->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getDuration(), 2.0f);

    run(spawn);
    EXPECT_EQ(journal, (ActionJournal {"move start"})) << "the lengthened part is a sequence: it starts its parts itself";
    // The first frame yields progress 0. Each later one adds 0.5 s, which is 0.25 of the move but
    // 0.5 of the fade. The fade reaches 1 in the third frame and stops there, because its sequence
    // goes on to the delay.
    EXPECT_EQ(recordFrames(5, 0.5f),
              (std::vector<ActionJournal> {{"move 0", "fade start", "fade 0"},
                                           {"move 0.25", "fade 0.5"},
                                           {"move 0.5", "fade 1", "fade stop"},
                                           {"move 0.75"},
                                           {"move 1", "move stop"}}));
    EXPECT_FALSE(running());

    // Reversed, the shorter action runs at the end of the spawn's time.
    run(reversed);
    // The delay now comes first, so -fade starts in the third frame, at 1 s, and both parts finish
    // in the fifth, the move stopping before the fade.
    EXPECT_EQ(recordFrames(5, 0.5f),
              (std::vector<ActionJournal> {{"-move 0"},
                                           {"-move 0.25"},
                                           {"-move 0.5", "-fade start", "-fade 0"},
                                           {"-move 0.75", "-fade 0.5"},
                                           {"-move 1", "-fade 1", "-move stop", "-fade stop"}}));
}

TEST_F(SpawnTest, InstantPartsRunOnEveryUpdate)
{
    int executions = 0;
    run(Spawn::createWithTwoActions(CountingInstant::create(&executions), CountingInstant::create(&executions)));
    // The first update passes progress 0 to both instants. The second ends the spawn at progress 1
    // and executes them again.
    manager->update(0.5f);
    EXPECT_EQ(executions, 2);
    manager->update(0.5f);
    EXPECT_EQ(executions, 4) << "each of them twice: progress 0, then 1";
    EXPECT_FALSE(running());
}

TEST_F(SpawnTest, CreatorsShapesAndRefusals)
{
    RecordingInterval* a = RecordingInterval::create(1.0f);
    RecordingInterval* b = RecordingInterval::create(3.0f);
    RecordingInterval* c = RecordingInterval::create(2.0f);

    EXPECT_EQ(Spawn::create(a, nullptr)->getDuration(), 1.0f);
    // The longest part sets the duration, here b with 3, wherever it stands in the list. The
    // nullptr marks the list's end.
    EXPECT_EQ(Spawn::create(a, b, c, nullptr)->getDuration(), 3.0f);
    Vector<FiniteTimeAction*> parts;
    EXPECT_EQ(Spawn::create(parts), nullptr);
    parts.pushBack(c);
    EXPECT_EQ(Spawn::create(parts)->getDuration(), 2.0f);
    parts.pushBack(a);
    parts.pushBack(b);
    EXPECT_EQ(Spawn::create(parts)->getDuration(), 3.0f);

    // The cast gives the first argument the list's pointer type. A list that begins with its end
    // marker has no parts, so no spawn is made.
    EXPECT_EQ(Spawn::create(static_cast<FiniteTimeAction*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(Spawn::createWithTwoActions(a, nullptr), nullptr);
    EXPECT_EQ(Spawn::createWithTwoActions(nullptr, a), nullptr);

    // A group of three ends every part at the spawn's end.
    RecordingInterval* x = RecordingInterval::create(1.0f);
    RecordingInterval* y = RecordingInterval::create(3.0f);
    RecordingInterval* z = RecordingInterval::create(2.0f);
    run(Spawn::create(x, y, z, nullptr));
    // Seven frames cover 3 s: one at progress 0, then six of 0.5 s.
    frames(7, 0.5f);
    EXPECT_FALSE(running());
    for (RecordingInterval* part : {x, y, z}) {
        EXPECT_EQ(part->lastProgress, 1.0f);
        EXPECT_EQ(part->stops, 1);
    }
}

} // namespace
} // namespace test
} // namespace kite
