// Armatures: the order in which one advance queues and delivers its events,
// handlers that play, advance or dispose the armature while the events are
// delivered, and armatures that outlive the data they were built from.

#include <gtest/gtest.h>

#include "tests/app/bones/runtime/BonesTestArmature.h"
#include "tests/app/bones/runtime/BonesTestSkeleton.h"

#include "app/bones/runtime/TimelineState.h"

namespace bones {
namespace test {

namespace {

// Four frames (400 ms) played twice; main-timeline and body frames carry events.
std::string walkClips()
{
    return R"(<animation name="walk" duration="4" loop="2" fadeInTime="0">
    <frame duration="2" event="begin"/><frame duration="2" event="middle"/>
    <timeline name="body"><frame duration="2" event="step">)"
        + pose(0) + R"(</frame><frame duration="2" event="stride">)" + pose(40) + R"(</frame></timeline>
   </animation>
   <animation name="wave" duration="2" loop="1" fadeInTime="0.2">
    <timeline name="arm"><frame duration="2">)"
        + pose(10) + R"(</frame></timeline>
   </animation>)";
}

std::vector<std::string> advanceAndTake(BuiltArmature& walker, std::vector<std::string>& log, float seconds)
{
    log.clear();
    walker.armature->advanceTime(seconds);
    return log;
}

using Log = std::vector<std::string>;

} // namespace

TEST(ArmatureTest, EachAdvanceDeliversItsEventsInTheirOrder)
{
    const auto data = readSkeleton(walkerSkeleton(walkClips()));
    ASSERT_TRUE(data);
    Log log;
    BuiltArmature walker(data->armatureDataList.front(), &log);
    walker.animation().gotoAndPlay("walk");

    struct Step
    {
        float seconds;
        Log events;
    };
    const Step steps[] = {
        // The fade (0.01 s) ends at once; the paused playhead then starts:
        // bone frame events, then the clip's own, then start.
        {0.05f, {"fadeIn:walk", "fadeInComplete:walk", "boneFrameEvent:walk:step", "animationFrameEvent:walk:begin", "start:walk"}},
        {0.2f, {"boneFrameEvent:walk:stride", "animationFrameEvent:walk:middle"}},
        {0.1f, {}},
        // Into the second loop at 450 ms.
        {0.1f, {"boneFrameEvent:walk:step", "animationFrameEvent:walk:begin", "loopComplete:walk"}},
        // Past the end: frames passed over still arrive, in order.
        {1.f, {"boneFrameEvent:walk:stride", "animationFrameEvent:walk:middle", "complete:walk"}},
        {0.1f, {}},
    };
    for (const Step& step : steps)
        EXPECT_EQ(step.events, advanceAndTake(walker, log, step.seconds)) << "after " << step.seconds;
    AnimationState* state = walker.animation().getLastAnimationState();
    EXPECT_TRUE(walker.animation().getIsComplete());
    EXPECT_EQ(state->totalTime, state->currentTime);
    EXPECT_TRUE(walker.armature->eventQueue.empty());
}

TEST(ArmatureTest, ACrossFadeQueuesEachStatesEventsInListOrder)
{
    const auto data = readSkeleton(walkerSkeleton(walkClips()));
    Log log;
    BuiltArmature walker(data->armatureDataList.front(), &log);
    walker.animation().gotoAndPlay("walk", -1.f, -1.f, 0);
    advanceAndTake(walker, log, 0.05f);
    walker.animation().gotoAndPlay("wave");

    // The walk's playhead stands still while it fades out, and the wave's
    // while it fades in (0.2 s); halfway both weigh a half.
    EXPECT_EQ((Log {"fadeOut:walk", "fadeIn:wave"}), advanceAndTake(walker, log, 0.1f));
    EXPECT_FLOAT_EQ(0.5f, walker.animation().animationStateList[0]->getCurrentWeight());
    EXPECT_FLOAT_EQ(0.5f, walker.animation().animationStateList[1]->getCurrentWeight());
    // The fades' time runs out between weights: they snap to their ends and
    // report it one advance later, when the wave's playhead starts.
    EXPECT_EQ(Log {}, advanceAndTake(walker, log, 0.15f));
    EXPECT_EQ((Log {"fadeOutComplete:walk", "fadeInComplete:wave", "start:wave"}), advanceAndTake(walker, log, 0.05f));
    // The faded state went back to the pool.
    EXPECT_EQ(1u, walker.animation().animationStateList.size());
    EXPECT_EQ("wave", walker.animation().getLastAnimationState()->name);
}

TEST(ArmatureTest, HandlersThatPlayOrAdvanceLeaveTheQueueSound)
{
    const auto data = readSkeleton(walkerSkeleton(walkClips()));
    Log log;
    BuiltArmature walker(data->armatureDataList.front(), &log);
    int nested = 0;
    walker.dispatcher->handler = [&](EventData* event) {
        // On the walk's start: play another clip and advance the armature
        // from inside the delivery.
        if (event->type == EventData::EventType::START && event->animationState->name == "walk" && nested++ == 0) {
            walker.animation().gotoAndPlay("wave", -1.f, -1.f, -1, 1, "", Animation::KEEP_OTHERS, true, false);
            walker.armature->advanceTime(0.25f);
        }
    };
    walker.animation().gotoAndPlay("walk");
    // A pool deep enough for every event below, so each one comes from it.
    EventData* warm[16];
    for (auto& event : warm)
        event = EventData::borrowObject(EventData::EventType::START);
    for (auto* event : warm)
        EventData::returnObject(event);
    const size_t pooled = EventData::pooledCount();

    // The nested advance queues its events behind the walk's; the delivery
    // under way leaves them for the next advance, in their order.
    EXPECT_EQ((Log {"fadeIn:walk", "fadeInComplete:walk", "boneFrameEvent:walk:step", "animationFrameEvent:walk:begin", "start:walk"}), advanceAndTake(walker, log, 0.05f));
    EXPECT_EQ(1, nested);
    EXPECT_EQ(6u, walker.armature->eventQueue.size());
    EXPECT_EQ(pooled - 6, EventData::pooledCount());
    EXPECT_EQ((Log {"boneFrameEvent:walk:stride", "animationFrameEvent:walk:middle", "fadeIn:wave", "fadeInComplete:wave", "start:wave", "complete:wave"}), advanceAndTake(walker, log, 0.f));
    EXPECT_TRUE(walker.armature->eventQueue.empty());
    EXPECT_EQ(pooled, EventData::pooledCount());
}

TEST(ArmatureTest, ADisposeFromAHandlerWaitsForTheEndOfTheAdvance)
{
    const auto data = readSkeleton(walkerSkeleton(walkClips()));
    Log log;
    auto* walker = new BuiltArmature(data->armatureDataList.front(), &log);
    bool boneStillThere = false;
    walker->dispatcher->handler = [&](EventData* event) {
        walker->armature->dispose();
        boneStillThere = walker->armature->getBone("body") != nullptr && event->armature == walker->armature;
    };
    walker->animation().gotoAndPlay("walk");
    walker->armature->advanceTime(0.05f);
    // Every event was delivered, then the armature was disposed.
    EXPECT_EQ(5u, log.size());
    EXPECT_TRUE(boneStillThere);
    EXPECT_EQ(nullptr, walker->armature->getAnimation());
    EXPECT_TRUE(walker->armature->getBones().empty());
    walker->armature->dispose(); // a second time does nothing
    delete walker;
}

TEST(ArmatureTest, AChildArmatureFollowsItsSlotAndTheParentsTimeScale)
{
    const auto data = readSkeleton(walkerSkeleton(walkClips()));
    // The rider keeps its displays; the walker's slot owns its armature.
    BuiltArmature rider(data->armatureDataList.front(), nullptr);
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    Slot* body = walker.armature->getSlot("body");
    Armature* child = rider.armature;
    body->setChildArmature(child, false);
    rider.armature = nullptr;
    EXPECT_EQ(child, body->getChildArmature());

    // The child plays the parent's clip, at the parent animation's speed.
    walker.animation().setTimeScale(0.5f);
    walker.animation().gotoAndPlay("walk");
    walker.armature->advanceTime(0.2f);
    AnimationState* childState = child->getAnimation()->getLastAnimationState();
    ASSERT_TRUE(childState);
    EXPECT_EQ("walk", childState->name);
    EXPECT_NEAR(0.1f, childState->time, 1e-6f);
    EXPECT_EQ("walker", walker.armature->container.names()); // the child's own container

    // Hidden, it is stopped and no longer advanced; shown again, it restarts.
    body->changeDisplay(-1);
    EXPECT_FALSE(child->getAnimation()->isPlaying);
    walker.armature->advanceTime(0.2f);
    EXPECT_NEAR(0.1f, childState->time, 1e-6f);
    body->changeDisplay(0);
    EXPECT_TRUE(child->getAnimation()->isPlaying);
    EXPECT_EQ("walk", child->getAnimation()->getLastAnimationState()->name);
}

TEST(ArmatureTest, ArmaturesHoldTheDataTheyWereBuiltFrom)
{
    auto data = readSkeleton(walkerSkeleton(walkClips()));
    ASSERT_TRUE(data);
    ArmatureData* armatureData = data->armatureDataList.front();
    Log log;
    {
        BuiltArmature first(armatureData, &log);
        auto* second = new BuiltArmature(armatureData, &log);
        EXPECT_EQ(2, armatureData->getHolds());
        first.animation().gotoAndPlay("walk");
        first.armature->advanceTime(0.05f);

        // Disposing the record's contents while armatures hold it is refused.
        armatureData->dispose();
        EXPECT_EQ(3u, armatureData->boneDataList.size());
        // Unloading the document hands the record to the armatures.
        data.reset();
        first.armature->advanceTime(0.3f);
        EXPECT_EQ("walker", first.armature->getArmatureData()->name);
        EXPECT_EQ("boneFrameEvent:walk:stride", log[5]);
        delete second;
        EXPECT_EQ(1, armatureData->getHolds());
        first.animation().gotoAndPlay("wave");
        first.armature->advanceTime(0.3f);
    } // the last armature deletes the record (the sanitizer trees check it)
}

} // namespace test
} // namespace bones
