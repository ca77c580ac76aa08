// Bones: transforms composed down the tree and recomputed lazily, the tree
// operations, and the blending of several animation states by layer.

#include <gtest/gtest.h>

#include "tests/app/bones/runtime/BonesTestArmature.h"
#include "tests/app/bones/runtime/BonesTestSkeleton.h"

#include "app/bones/runtime/TimelineState.h"

#include <cmath>

namespace bones {
namespace test {

namespace {

std::string poseClip(const char* name, float x)
{
    return std::string("<animation name=\"") + name + "\" duration=\"2\" loop=\"0\"><timeline name=\"body\"><frame duration=\"2\">" + pose(x) + "</frame></timeline></animation>";
}

float stateWeightOnBody(const AnimationState* state)
{
    for (const TimelineState* timelineState : state->timelineStateList)
        if (timelineState->name == "body")
            return timelineState->weight;
    return -1.f;
}

} // namespace

TEST(BoneTest, ComposesTheTreeAndRecomputesOnlyWhatChanged)
{
    const auto data = readSkeleton(walkerSkeleton(""));
    ASSERT_TRUE(data);
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    Bone& body = walker.bone("body");
    Bone& arm = walker.bone("arm");
    Bone& hand = walker.bone("hand");

    // A quarter turn of the body carries the arm and hand round it.
    body.offset.skewX = body.offset.skewY = static_cast<float>(M_PI / 2);
    body.offset.x = 5.f;
    walker.armature->invalidUpdate();
    walker.armature->advanceTime(0.f);
    EXPECT_NEAR(arm.global.x, 5.f, 1e-4f);
    EXPECT_NEAR(arm.global.y, 10.f, 1e-4f);
    EXPECT_NEAR(hand.global.x, 5.f, 1e-4f);
    EXPECT_NEAR(hand.global.y, 30.f, 1e-4f);
    EXPECT_NEAR(hand.global.skewY, static_cast<float>(M_PI / 2), 1e-5f);
    Slot* handSlot = walker.armature->getSlot("hand");
    EXPECT_NEAR(handSlot->global.y, 30.f, 1e-4f);

    // Nothing invalidated and no fade: the next frames leave every pose as
    // it was, even one the application changed without saying so.
    walker.armature->advanceTime(0.f);
    body.offset.x = 50.f;
    walker.armature->advanceTime(0.f);
    EXPECT_NEAR(hand.global.x, 5.f, 1e-4f);
    EXPECT_NEAR(handSlot->global.x, 5.f, 1e-4f);
    // Invalidating the body alone recomputes its whole subtree.
    walker.armature->invalidUpdate("body");
    walker.armature->advanceTime(0.f);
    EXPECT_NEAR(hand.global.x, 50.f, 1e-4f);
    EXPECT_NEAR(handSlot->global.x, 50.f, 1e-4f);
}

TEST(BoneTest, RefusesChildrenThatWouldCloseACycle)
{
    const auto data = readSkeleton(walkerSkeleton(""));
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    Bone& body = walker.bone("body");
    Bone& hand = walker.bone("hand");

    hand.addChild(&body); // its grandparent
    hand.addChild(&hand);
    EXPECT_EQ(nullptr, body.parent);
    EXPECT_TRUE(hand.bones.empty());
    EXPECT_TRUE(body.contains(&hand));
    EXPECT_FALSE(hand.contains(&body));
    EXPECT_FALSE(body.contains(&body));

    // Deepest first, whatever order the bones came in.
    const std::vector<Bone*>& bones = walker.armature->getBones();
    ASSERT_EQ(3u, bones.size());
    EXPECT_EQ("hand", bones[0]->name);
    EXPECT_EQ("body", bones[2]->name);
    // A parent no bone has leaves the bone outside.
    Bone loose;
    walker.armature->addBone(&loose, "nobody");
    EXPECT_EQ(nullptr, loose.armature);
}

TEST(BoneTest, LayersTakeTheirWeightsHighestFirst)
{
    const auto data = readSkeleton(walkerSkeleton(poseClip("a", 100) + poseClip("b", 10) + poseClip("c", 1)));
    ASSERT_TRUE(data);

    struct Case
    {
        int layers[3];
        float weight;
        float expected[3];
        float tweenX;
    };
    const Case cases[] = {
        // equal full weights on two layers: the lower one is cut off
        {{2, 1, -1}, 1.f, {1.f, 0.f, 0.f}, 100.f},
        // what a layer leaves over goes down; the running total is subtracted
        {{2, 1, 0}, 0.3f, {0.3f, 0.21f, 0.057f}, 30.f + 2.1f + 0.057f},
        // one layer shares nothing: each state takes its own weight
        {{0, 0, 0}, 0.3f, {0.3f, 0.3f, 0.3f}, 33.3f},
    };
    const char* names[] = {"a", "b", "c"};
    for (const Case& c : cases) {
        BuiltArmature walker(data->armatureDataList.front(), nullptr);
        AnimationState* states[3] = {};
        for (int i = 0; i < 3; ++i) {
            if (c.layers[i] < 0)
                continue;
            states[i] = walker.animation().gotoAndPlay(names[i], 0.f, -1.f, 0, c.layers[i], "", Animation::KEEP_OTHERS, true, false);
            states[i]->setWeight(c.weight);
        }
        walker.armature->advanceTime(0.02f);
        for (int i = 0; i < 3; ++i) {
            if (!states[i])
                continue;
            EXPECT_NEAR(c.expected[i], stateWeightOnBody(states[i]), 1e-5f) << "layers " << c.layers[0] << c.layers[1] << c.layers[2] << " state " << i;
        }
        EXPECT_NEAR(c.tweenX, walker.bone("body").tween.x, 1e-3f);
    }
}

} // namespace test
} // namespace bones
