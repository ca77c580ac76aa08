// Reverse-time, targeted and speed actions, delays and fillers; the clone
// and reverse of every composite; and a frame step that allocates nothing.

#include "kite/2d/actions/interval/DelayTime.h"
#include "kite/2d/actions/composite/ExtraAction.h"
#include "kite/2d/actions/composite/Repeat.h"
#include "kite/2d/actions/composite/RepeatForever.h"
#include "kite/2d/actions/composite/ReverseTime.h"
#include "kite/2d/actions/composite/Sequence.h"
#include "kite/2d/actions/composite/Spawn.h"
#include "kite/2d/actions/composite/Speed.h"
#include "kite/2d/actions/composite/TargetedAction.h"

#include "tests/2d/actions/ActionTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <functional>
#include <typeinfo>

namespace kite {
namespace test {
namespace {

// Runs composite actions on the fixture's node and judges them by what their inner actions
// recorded, by reference counts and by the types and durations of what they return. Inner actions
// count their starts and keep their last progress, so a test can tell a shared inner action from a
// cloned one. The first step after a start counts as zero time, so a run of 1 s in 0.5 s frames
// takes three frames. The second node serves the targeted action, whose inner action must act on a
// node other than the one it was run on. The last test steps a tree of these actions while
// counting allocations.
class CompositeActionTest : public ActionFixture
{
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        other = Node::create();
    }

    // Not retained here, so the reference count checks compare against a value read at the start
    // of the test.
    Node* other = nullptr;
};

// Stands for an action that cannot be copied, to reach the refusal in a creator that clones its
// argument.
class Unclonable : public ActionInterval
{
public:
    Unclonable() { initWithDuration(1.0f); }
    Unclonable* clone() const override { return nullptr; }
    Unclonable* reverse() const override { return nullptr; }
};

// Each case is built twice: on a reversible inner action for the clone and reverse checks, then on
// an irreversible one to see whether the null travels outwards.
TEST_F(CompositeActionTest, CloneAndReverseOfEveryComposite)
{
    struct Case
    {
        const char* name;
        // A factory and not a ready action, because the same composite is needed again around a
        // different inner action.
        std::function<Action*(RecordingInterval* inner, Node* other)> make;
        // The class of the reverse when it is not that of the action.
        const std::type_info* reverseType;
        // Built on an inner action without reverse, the reverse is null.
        bool reverseNeedsTheInnerReverse;
    };
    // The ReverseTime row differs in both last columns. Its reverse is the inner action running
    // forwards again, so the type is that of the inner action, and no inner reverse is needed.
    const Case cases[] = {
        {"ExtraAction", [](RecordingInterval*, Node*) { return ExtraAction::create(); }, nullptr, false},
        {"DelayTime", [](RecordingInterval*, Node*) { return DelayTime::create(1.5f); }, nullptr, false},
        {"Sequence",
         [](RecordingInterval* inner, Node*) {
             return Sequence::createWithTwoActions(inner, RecordingInterval::create(0.5f));
         },
         nullptr, true},
        {"Spawn",
         [](RecordingInterval* inner, Node*) { return Spawn::createWithTwoActions(RecordingInterval::create(0.5f), inner); },
         nullptr, true},
        {"Repeat", [](RecordingInterval* inner, Node*) { return Repeat::create(inner, 3); }, nullptr, true},
        {"RepeatForever", [](RecordingInterval* inner, Node*) { return RepeatForever::create(inner); }, nullptr, true},
        {"ReverseTime", [](RecordingInterval* inner, Node*) { return ReverseTime::create(inner); },
         &typeid(RecordingInterval), false},
        {"TargetedAction", [](RecordingInterval* inner, Node* other) { return TargetedAction::create(other, inner); },
         nullptr, true},
        {"Speed", [](RecordingInterval* inner, Node*) { return Speed::create(inner, 2.0f); }, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInterval* inner = RecordingInterval::create(1.0f);
        Action* action = c.make(inner, other);
        ASSERT_NE(action, nullptr);
        // A tag other than the default of -1, so the check on the clone shows that tags are not
        // copied.
        action->setTag(7);

        Action* clone = action->clone();
        ASSERT_NE(clone, nullptr);
        // Dereferencing makes typeid report the dynamic class, so a clone that came back as a base
        // class would fail here.
        EXPECT_EQ(typeid(*clone), typeid(*action));
        EXPECT_EQ(clone->getTag(), -1);
        Action* reversed = action->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(typeid(*reversed), c.reverseType ? *c.reverseType : typeid(*action));
        // An action that is not a finite-time action has no duration to compare and skips this
        // block. The clone is cast statically because its class was just compared with that of the
        // action.
        if (auto* timed = dynamic_cast<FiniteTimeAction*>(action)) {
            EXPECT_EQ(static_cast<FiniteTimeAction*>(clone)->getDuration(), timed->getDuration());
            EXPECT_EQ(dynamic_cast<FiniteTimeAction*>(reversed)->getDuration(), timed->getDuration());
        }

        // Inner actions are cloned, not shared.
        run(clone);
        // Two frames are needed because the first counts zero time; the second moves the clone by
        // 0.25 s. A shared inner action would have been started by now.
        frames(2, 0.25f);
        EXPECT_EQ(inner->starts, 0);
        // Empties the manager so that this clone does not keep running during the next case.
        manager->removeAllActions();

        RecordingInterval* irreversible = RecordingInterval::create(1.0f);
        irreversible->reversible = false;
        // Both sides are booleans: the reverse must be null exactly when the row says that the
        // inner reverse is needed.
        EXPECT_EQ(c.make(irreversible, other)->reverse() == nullptr, c.reverseNeedsTheInnerReverse);
    }
}

TEST_F(CompositeActionTest, CreatorsRefuseNullParts)
{
    RecordingInterval* inner = RecordingInterval::create(1.0f);
    EXPECT_EQ(ReverseTime::create(nullptr), nullptr);
    // Created with new, so the test owns the one reference and has to release it itself.
    Unclonable* unclonable = new Unclonable();
    EXPECT_EQ(ReverseTime::create(unclonable), nullptr) << "it works on a clone";
    unclonable->release();
    EXPECT_EQ(TargetedAction::create(nullptr, inner), nullptr);
    EXPECT_EQ(TargetedAction::create(other, nullptr), nullptr);
    EXPECT_EQ(Speed::create(nullptr, 2.0f), nullptr);
    // The refused calls that were given this action kept no reference to it.
    EXPECT_EQ(inner->getReferenceCount(), 1u);
}

TEST_F(CompositeActionTest, ReverseTimeRunsItsCloneBackwards)
{
    RecordingInterval* move = RecordingInterval::create(1, "move", &journal);
    run(ReverseTime::create(move));
    EXPECT_EQ(journal, ActionJournal {"move start"});
    // The inner progress is 1 minus the outer one: the zero-time first frame gives 1, then 0.5 s
    // gives 0.5 and 1 s gives 0.
    EXPECT_EQ(recordFrames(3, 0.5f),
              (std::vector<ActionJournal> {{"move 1"}, {"move 0.5"}, {"move 0", "move stop"}}));
    EXPECT_EQ(move->starts, 0) << "the reverse-time holds a clone";

    // Backwards through a sequence: the second part runs first, from 1 to 0.
    run(ReverseTime::create(Sequence::createWithTwoActions(RecordingInterval::create(1, "a", &journal),
                                                           RecordingInterval::create(1, "b", &journal))));
    // The sequence lasts 2 s, so each frame moves it back by a quarter, from 1 to 0. The jump
    // straight to 1 first runs "a" through. At 0.5 the second part is still the current one, hence
    // "b 0"; at 0.25 it is set to 0 again and stopped before "a" resumes at 0.25 / 0.5 = 0.5.
    EXPECT_EQ(recordFrames(5, 0.5f), (std::vector<ActionJournal> {
                                         {"a start", "a 1", "a stop", "b start", "b 1"},
                                         {"b 0.5"},
                                         {"b 0"},
                                         {"b 0", "b stop", "a start", "a 0.5"},
                                         {"a 0", "a stop"},
                                     }));

    // The reverse of a reverse-time over an instant action is still an
    // interval action, and it runs the instant action.
    int executions = 0;
    ActionInterval* forward = ReverseTime::create(CountingInstant::create(&executions))->reverse();
    ASSERT_NE(forward, nullptr);
    run(forward);
    frames(2, 0.5f);
    EXPECT_EQ(executions, 1);
    EXPECT_FALSE(running());
}

TEST_F(CompositeActionTest, TargetedActionDrivesTheForcedTarget)
{
    const uint32_t otherRefs = other->getReferenceCount();
    RecordingInterval* inner = RecordingInterval::create(1, "a", &journal);
    TargetedAction* targeted = run(TargetedAction::create(other, inner));
    // Keeps the action alive for the checks made after it has finished and left the manager; the
    // release at the end of the test matches it.
    targeted->retain();
    EXPECT_EQ(other->getReferenceCount(), otherRefs + 3)
        << "the forced target is retained, and held by the inner action as its target and original target";
    EXPECT_EQ(inner->getTarget(), other);
    EXPECT_EQ(targeted->getTarget(), node);
    EXPECT_EQ(targeted->getDuration(), 1.0f);

    frames(3, 0.5f);
    EXPECT_EQ(journal, (ActionJournal {"a start", "a 0", "a 0.5", "a 1", "a stop"}));
    EXPECT_FALSE(running());
    EXPECT_EQ(targeted->getTarget(), node) << "its stop leaves its own target set";
    EXPECT_EQ(inner->getTarget(), nullptr);

    EXPECT_EQ(targeted->clone()->getForcedTarget(), other);
    EXPECT_EQ(targeted->reverse()->getForcedTarget(), other);
    targeted->setForcedTarget(node);
    // The total is the same as before but made up differently: this action's own reference has
    // moved to the new target, and the inner action dropped its target when it stopped, which
    // leaves three.
    EXPECT_EQ(other->getReferenceCount(), otherRefs + 3)
        << "the clone and the reverse, not yet drained, and the stopped inner action's original target";
    targeted->release();
}

// Three frames of 0.25 s count as 0, 0.25 and 0.25, so 0.5 s of frame time is multiplied by the
// factor. A factor of 2 gives 1 s and finishes; 0.5 gives a progress of 0.25.
TEST_F(CompositeActionTest, SpeedScalesTheFrameTime)
{
    struct Case
    {
        float factor;
        float progressAfterThreeFrames;
        bool done;
    };
    // 0.25 s frames; the first delta after a start is dropped.
    const Case cases[] = {
        {2.0f, 1.0f, true}, // a 1 s action in 0.5 s of frame time
        {0.5f, 0.25f, false},
        {0.0f, 0.0f, false}, // held
        {-1.0f, 0.0f, false}, // below 0 and never finishing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        RecordingInterval* inner = RecordingInterval::create(1.0f);
        Speed* speed = run(Speed::create(inner, c.factor));
        // The action is still used after the manager has removed it, so the test holds its own
        // reference.
        speed->retain();
        frames(3, 0.25f);
        EXPECT_FLOAT_EQ(inner->lastProgress, c.progressAfterThreeFrames);
        EXPECT_EQ(running(), !c.done);
        EXPECT_EQ(speed->isDone(), c.done);
        EXPECT_EQ(speed->clone()->getSpeed(), c.factor);
        EXPECT_EQ(speed->reverse()->getSpeed(), c.factor);
        manager->removeAllActions();
        // In the finished case the action was already stopped when it ended, so a second stop has
        // to be harmless.
        speed->stop();
        EXPECT_EQ(speed->getTarget(), nullptr);
        EXPECT_EQ(inner->getTarget(), nullptr);
        speed->release();
    }
}

TEST_F(CompositeActionTest, DelayAndFillerOnlyTakeTheirTime)
{
    // A zero duration is raised to the minimum, unlike the filler below, whose duration stays 0.
    EXPECT_EQ(DelayTime::create(0.0f)->getDuration(), ActionInterval::MIN_DURATION);
    run(DelayTime::create(1.0f));
    // Only 0.5 s has counted after two frames; the third reaches the full second.
    frames(2, 0.5f);
    EXPECT_TRUE(running());
    frames(1, 0.5f);
    EXPECT_FALSE(running());

    ExtraAction* filler = run(ExtraAction::create());
    EXPECT_EQ(filler->getDuration(), 0.0f);
    frames(1, 0.5f);
    EXPECT_FALSE(running()) << "done once stepped";
}

TEST_F(CompositeActionTest, FrameStepAllocatesNothing)
{
    // A tree of every composite without journals, plus actions that finish
    // (and are removed) while allocations are counted.
    int executions = 0;
    // One pass takes about 1.2 s: 0.5 for the spawn, 0.3 for the first repeat, then 0.1, 0.2 and
    // 0.1.
    FiniteTimeAction* body = Sequence::create(
        Spawn::create(RecordingInterval::create(0.5f), RecordingInterval::create(0.25f), nullptr),
        Repeat::create(RecordingInterval::create(0.1f), 3), Repeat::create(CountingInstant::create(&executions), 3),
        DelayTime::create(0.1f), ReverseTime::create(RecordingInterval::create(0.2f)),
        TargetedAction::create(other, RecordingInterval::create(0.1f)), CountingInstant::create(&executions), nullptr);
    run(RepeatForever::create(static_cast<ActionInterval*>(body)));
    run(Speed::create(RepeatForever::create(Spawn::create(RecordingInterval::create(0.3f), ExtraAction::create(), nullptr)),
                      1.5f));
    // The repeats last 0.1 to 0.5 s, or roughly 6 to 30 frames, so all five finish and are removed
    // within the counted frames. Each has its own node and leaves the count on the fixture's node
    // alone.
    for (int i = 0; i < 5; ++i) {
        Node* finisher = Node::create();
        manager->addAction(Repeat::create(RecordingInterval::create(0.05f * static_cast<float>(i + 1)), 2), finisher,
                           false);
    }
    // Whatever the first steps allocate falls before the counter exists.
    frames(2, 1.0f / 60.0f);

    AllocationCounter counter;
    // 240 frames are 4 s, enough for about three passes of the tree, so its restarts are counted
    // as well.
    frames(240, 1.0f / 60.0f);
    EXPECT_EQ(counter.count(), 0u);

    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
    EXPECT_GE(executions, 6) << "the tree went round more than once";

    // The counter does see allocations.
    AllocationCounter probe;
    // The volatile pointer keeps the optimiser from dropping the unused new and delete pair, which
    // would leave the probe at 0.
    int* volatile block = new int(1);
    delete block;
    EXPECT_EQ(probe.count(), 1u);
}

} // namespace
} // namespace test
} // namespace kite
