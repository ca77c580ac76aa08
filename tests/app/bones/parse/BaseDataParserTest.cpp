// The passes over read records: a timeline's pose between frames, the stop
// of the ancestor walk, and the unwrapping of turns between frames.

#include <gtest/gtest.h>

#include "app/bones/data/AnimationData.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/parse/BaseDataParser.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/TransformFrame.h"
#include "app/bones/data/TransformTimeline.h"

namespace bones {

namespace {

// A timeline of frames at 0 and 100 ms (100 each) whose poses move x from
// 0 to 10 and skewX from 0 to 1.
TransformTimeline* baseParserTestTimeline(const char* name, float easing)
{
    auto* timeline = new TransformTimeline;
    timeline->name = name;
    timeline->duration = 200;
    for (int i = 0; i < 2; ++i) {
        auto* frame = new TransformFrame;
        frame->position = 100 * i;
        frame->duration = 100;
        frame->tweenEasing = easing;
        frame->global.x = 10.f * float(i);
        frame->global.skewX = float(i);
        frame->transform.x = -5.f * float(i);
        timeline->frameList.push_back(frame);
    }
    return timeline;
}

BoneData* baseParserTestBone(ArmatureData& armature, const char* name, const char* parent)
{
    auto* bone = new BoneData;
    bone->name = name;
    bone->parent = parent;
    armature.boneDataList.push_back(bone);
    return bone;
}

} // namespace

TEST(BaseDataParserTest, TimelinePoseEasesBetweenFrames)
{
    struct Case
    {
        float easing;
        int position;
        bool useGlobal;
        float x;
    };
    const Case cases[] = {
        {TWEEN_EASING_AUTO, 25, true, 2.5f},
        {TWEEN_EASING_NONE, 25, true, 2.5f}, // the marker eases linearly here
        {0.f, 25, true, 2.5f},
        {2.f, 25, true, 1.4644661f}, // in and out: (1 - cos(pi/4)) / 2
        {0.5f, 25, true, 3.4375f}, // out: a half of 1 - 0.75^2
        {-1.f, 25, true, 0.625f}, // in: 0.25^2
        {0.f, 0, true, 0.f},
        {0.f, 150, true, 10.f}, // the last frame holds
        {0.f, 50, false, -2.5f}, // the processed poses
        {0.f, 200, true, 99.f}, // no frame: left as it was
        {0.f, -1, true, 99.f},
    };
    for (const Case& c : cases) {
        TransformTimeline* timeline = baseParserTestTimeline("t", c.easing);
        Transform out;
        out.x = 99.f;
        BaseDataParser::getTimelineTransform(timeline, c.position, &out, c.useGlobal);
        EXPECT_NEAR(c.x, out.x, 1e-5f) << c.easing << " at " << c.position;
        delete timeline;
    }
}

TEST(BaseDataParserTest, FrameKeepsItsPoseWhenTheParentHasNoTimeline)
{
    ArmatureData armature;
    baseParserTestBone(armature, "hip", "");
    BoneData* leg = baseParserTestBone(armature, "leg", "hip");
    baseParserTestBone(armature, "foot", "leg");
    AnimationData animation;
    animation.timelineList.push_back(baseParserTestTimeline("foot", 0.f));
    auto* frame = static_cast<TransformFrame*>(animation.timelineList[0]->frameList[1]);
    BaseDataParser::setFrameTransform(&animation, &armature, leg, frame);
    EXPECT_EQ(10.f, frame->transform.x) << "the leg's parent has no timeline: global kept";
    EXPECT_EQ(1.f, frame->transform.skewX);

    // The hip animated: the frame becomes relative to the hip's pose at
    // 100 ms (x 10, turned by 1 on its y axis only).
    animation.timelineList.push_back(baseParserTestTimeline("hip", 0.f));
    BaseDataParser::setFrameTransform(&animation, &armature, leg, frame);
    EXPECT_NEAR(0.f, frame->transform.x, 1e-6f);
    EXPECT_NEAR(0.f, frame->transform.skewX, 1e-6f);
}

TEST(BaseDataParserTest, UnwrapsTurnsBetweenFramesAsThePreviousFrameAsks)
{
    struct Case
    {
        int tweenRotate;
        float secondSkew;
        float expected;
    };
    const Case cases[] = {
        {0, -1.f, -1.f},
        {1, -1.f, 5.2831855f},
        {2, -1.f, 11.566371f},
        {1, 1.f, 1.f},
        {-1, 1.f, -5.2831855f},
        {-2, 1.f, -11.566371f},
        {0, 3.f, 3.f},
        {0, 4.f, 4.f - 6.2831855f}, // the short way round
    };
    for (const Case& c : cases) {
        ArmatureData armature;
        baseParserTestBone(armature, "b", "");
        AnimationData animation;
        TransformTimeline* timeline = baseParserTestTimeline("b", 0.f);
        animation.timelineList.push_back(timeline);
        auto* first = static_cast<TransformFrame*>(timeline->frameList[0]);
        auto* second = static_cast<TransformFrame*>(timeline->frameList[1]);
        first->tweenRotate = c.tweenRotate;
        first->global = Transform();
        second->global = Transform();
        second->global.skewX = second->global.skewY = c.secondSkew;
        BaseDataParser::transformAnimationData(&animation, &armature);
        EXPECT_TRUE(timeline->transformed);
        EXPECT_EQ(0.f, first->transform.skewX);
        EXPECT_NEAR(c.expected, second->transform.skewX, 1e-5f) << c.tweenRotate << " " << c.secondSkew;
        EXPECT_NEAR(c.expected, second->transform.skewY, 1e-5f);
    }
}

} // namespace bones
