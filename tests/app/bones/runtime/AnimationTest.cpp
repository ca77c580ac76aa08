// Animations: the fade times and speeds gotoAndPlay works out, stopping at a
// time, play counts that fade out, mixing only some bones, the time scales
// of clock, animation and state, and steady playback that allocates nothing.

#include <gtest/gtest.h>

#include "tests/app/AppProcess.h"
#include "tests/app/bones/runtime/BonesTestArmature.h"
#include "tests/app/bones/runtime/BonesTestSkeleton.h"
#include "tests/support/AllocationCounter.h"

#include "app/bones/runtime/TimelineState.h"
#include "app/bones/runtime/WorldClock.h"

#include <algorithm>
#include <cstdlib>

namespace bones {
namespace test {

namespace {

// A second-long clip moving all three bones, one with no fade time of its
// own, and one of scale 0.
std::string animationClips()
{
    std::string timelines;
    for (const char* bone : {"body", "arm", "hand"})
        timelines += std::string("<timeline name=\"") + bone + "\"><frame duration=\"5\" event=\"" + bone + "\">" + pose(0) + "</frame><frame duration=\"5\">" + pose(20) + "</frame></timeline>";
    return R"(<animation name="run" duration="10" loop="0" fadeInTime="0.2"><frame duration="5" event="left"/><frame duration="5" event="right"/>)" + timelines +
        R"(</animation>
   <animation name="idle" duration="10" loop="1" fadeInTime="-1">)"
        + timelines + R"(</animation>
   <animation name="frozen" duration="10" loop="1" scale="0">)"
        + timelines + "</animation>";
}

std::vector<std::string> timelineNames(const AnimationState* state)
{
    std::vector<std::string> names;
    for (const TimelineState* timelineState : state->timelineStateList)
        names.push_back(timelineState->name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(AnimationTest, GotoAndPlayWorksOutFadeTimesAndSpeeds)
{
    const auto data = readSkeleton(walkerSkeleton(animationClips()));
    ASSERT_TRUE(data);
    BuiltArmature walker(data->armatureDataList.front(), nullptr);

    struct Case
    {
        const char* clip;
        float fadeInTime;
        float duration;
        float fadeTotalTime;
        float timeScale;
    };
    const Case cases[] = {
        {"run", -1.f, -1.f, 0.2f, 1.f}, // the clip's fade time
        {"run", 0.f, -1.f, 0.01f, 1.f}, // no fade is the shortest one
        {"idle", -1.f, -1.f, 0.3f, 1.f}, // neither given: 0.3 s
        {"run", 0.5f, 2.f, 0.25f, 0.5f}, // two seconds for one: half speed, fades scaled too
        {"run", 0.1f, 0.f, 99.999994f, 999.99994f}, // no time at all: as fast as it goes
        {"frozen", 0.1f, -1.f, 99.999994f, 999.99994f},
    };
    for (const Case& c : cases) {
        AnimationState* state = walker.animation().gotoAndPlay(c.clip, c.fadeInTime, c.duration);
        ASSERT_TRUE(state);
        EXPECT_NEAR(c.fadeTotalTime, state->fadeTotalTime, 1e-4f) << c.clip << " " << c.fadeInTime << " " << c.duration;
        EXPECT_NEAR(c.timeScale, state->getTimeScale(), 1e-4f) << c.clip << " " << c.fadeInTime << " " << c.duration;
    }
    EXPECT_EQ(nullptr, walker.animation().gotoAndPlay("fly"));
}

TEST(AnimationTest, GotoAndStopHoldsThePlayheadWhereItWasPut)
{
    const auto data = readSkeleton(walkerSkeleton(animationClips()));
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    AnimationState* state = walker.animation().gotoAndStop("run", 0.f, 0.75f);
    ASSERT_TRUE(state);
    for (int frame = 0; frame < 10; ++frame)
        walker.armature->advanceTime(0.1f);
    EXPECT_FLOAT_EQ(0.75f, state->getCurrentTime());
    EXPECT_FALSE(state->getIsPlaying());
    // Three quarters of the way from frame 0 (x 0) to frame 1 (x 20): the
    // second half of the clip tweens from 20 back to 0.
    EXPECT_NEAR(10.f, walker.bone("body").tween.x, 1e-3f);
    state->play();
    walker.armature->advanceTime(0.05f);
    EXPECT_FLOAT_EQ(0.8f, state->getCurrentTime());
}

TEST(AnimationTest, ANegativePlayCountFadesOutAfterItsLoops)
{
    const auto data = readSkeleton(walkerSkeleton(animationClips()));
    std::vector<std::string> log;
    BuiltArmature walker(data->armatureDataList.front(), &log);
    AnimationState* state = walker.animation().gotoAndPlay("idle", 0.f, -1.f, -1, 0, "", Animation::FADE_SAME_LAYER_AND_GROUP, true, false);
    state->setPlayTimes(-3);
    EXPECT_EQ(3, state->getPlayTimes());
    for (int frame = 0; frame < 40 && !walker.animation().animationStateList.empty(); ++frame)
        walker.armature->advanceTime(0.1f);
    const std::vector<std::string> ends(log.end() - 4, log.end());
    EXPECT_EQ((std::vector<std::string> {"loopComplete:idle", "complete:idle", "fadeOut:idle", "fadeOutComplete:idle"}),
              std::vector<std::string>({ends[0], ends[1], ends[2], ends[3]}));
    EXPECT_EQ(2, std::count(log.begin(), log.end(), "loopComplete:idle"));
    EXPECT_TRUE(walker.animation().animationStateList.empty());
    EXPECT_EQ(nullptr, walker.animation().getLastAnimationState());
}

TEST(AnimationTest, MixingTransformsLimitAStateToSomeBones)
{
    const auto data = readSkeleton(walkerSkeleton(animationClips()));
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    AnimationState* state = walker.animation().gotoAndPlay("run");
    using Names = std::vector<std::string>;
    EXPECT_EQ((Names {"arm", "body", "hand"}), timelineNames(state));
    state->addMixingTransform("arm"); // and what hangs on it
    EXPECT_EQ((Names {"arm", "hand"}), timelineNames(state));
    EXPECT_TRUE(walker.bone("body").timelineStates.empty());
    state->removeMixingTransform("hand", false);
    EXPECT_EQ((Names {"arm"}), timelineNames(state));
    state->removeAllMixingTransform();
    EXPECT_EQ((Names {"arm", "body", "hand"}), timelineNames(state));

    // A bone removed from the armature takes its timeline state with it.
    Bone* hand = walker.armature->removeBone("hand");
    EXPECT_EQ((Names {"arm", "body"}), timelineNames(state));
    walker.armature->addBone(hand, "arm");
    EXPECT_EQ((Names {"arm", "body", "hand"}), timelineNames(state));
}

TEST(AnimationTest, ClockAnimationAndStateTimeScalesMultiply)
{
    const auto data = readSkeleton(walkerSkeleton(animationClips()));
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    AnimationState* state = walker.animation().gotoAndPlay("run", 0.f, -1.f, -1, 0, "", Animation::FADE_SAME_LAYER_AND_GROUP, true, false);
    state->setTimeScale(1.5f);
    walker.animation().setTimeScale(0.5f);
    WorldClock clock(0.f, 2.f);
    clock.add(walker.armature);
    clock.advanceTime(0.1f);
    EXPECT_NEAR(0.15f, state->time, 1e-6f);
}

TEST(AnimationTest, SteadyPlaybackAllocatesNothing)
{
    const auto data = readSkeleton(walkerSkeleton(animationClips()));
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    walker.dispatcher->handler = [](EventData*) {}; // events are borrowed and delivered
    walker.animation().gotoAndPlay("run");
    walker.animation().gotoAndPlay("idle", 0.3f, -1.f, 0, 1, "", Animation::KEEP_OTHERS);
    for (int frame = 0; frame < 120; ++frame)
        walker.armature->advanceTime(1.f / 60.f);

    kite::test::AllocationCounter counter;
    for (int frame = 0; frame < 600; ++frame)
        walker.armature->advanceTime(1.f / 60.f);
    EXPECT_EQ(0u, counter.count());
}

// In kite-app: a clip whose first frame starts the clip again restarts it
// once an advance, each start moving from the next frame on, and the game's
// frames go on (it used to advance the new start in the same advance, for
// ever).
TEST(AnimationAppTest, AClipStartingItselfAtItsFirstFrameRestartsOnceAFrame)
{
    kite::test::TempFolder bundle, documents;
    bundle.write("res/bones/again/skeleton.xml", R"(<bones name="again" frameRate="10"><armature name="again">
 <bone name="body"><transform x="0" y="0" skX="0" skY="0" scX="1" scY="1"/></bone>
 <animation name="again" duration="4" loop="0" fadeInTime="0"><frame duration="4" action="again" event="start"/>
  <timeline name="body"><frame duration="4"><transform x="0" y="0" skX="0" skY="0" scX="1" scY="1"/></frame></timeline></animation>
</armature></bones>)");
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
local factory = bones.KiteFactory:getInstance()
factory:loadBonesData("res/bones/again/skeleton.xml", "again")
local node = factory:buildArmatureNode("again", "again")
local scene = kt.Scene:create()
scene:addChild(node)
kt.Director:getInstance():runWithScene(scene)
local starts, frames = 0, 0
node:registerFrameEventHandler(function() starts = starts + 1 end)
node:getAnimation():gotoAndPlay("again")
scene:scheduleUpdateWithPriorityLua(function()
    frames = frames + 1
    if frames == 30 then
        release_print(string.format("frames %d starts %d", frames, starts))
    end
end, 0)
)");
    kite::test::AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "32", "--fixed-dt"}));
    ASSERT_EQ(0, app.finish(20000)) << app.out() << app.err();
    const int line = kite::test::lineIndex(app.outLines(), "[LUA-print] frames 30 starts ");
    ASSERT_GE(line, 0) << app.out();
    // One start a frame, the first frame's perhaps not yet.
    const int starts = std::atoi(app.outLines()[line].substr(app.outLines()[line].rfind(' ') + 1).c_str());
    EXPECT_GE(starts, 29) << app.out();
    EXPECT_LE(starts, 30) << app.out();
}

} // namespace test
} // namespace bones
