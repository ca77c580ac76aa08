// Timeline states: the easing curves and the clip and frame settings that
// choose them, and the colour tween of a bone's slots.

#include <gtest/gtest.h>

#include "tests/app/bones/runtime/BonesTestArmature.h"
#include "tests/app/bones/runtime/BonesTestSkeleton.h"

#include "app/bones/runtime/TimelineState.h"

namespace bones {
namespace test {

namespace {

// Body from x 0 to 100 over the first second, with the given attributes.
std::string easeClip(const std::string& clipAttributes, const std::string& frameAttributes, const std::string& colour = "")
{
    return "<animation name=\"ease\" duration=\"20\" loop=\"1\" " + clipAttributes + "><timeline name=\"body\"><frame duration=\"10\" " + frameAttributes + ">" + pose(0) + "</frame><frame duration=\"10\">" + pose(100) + colour + "</frame></timeline></animation>";
}

// The walker stopped at the given time of the clip, once its fade is over.
float bodyXAt(const std::string& clip, float seconds, Slot** bodySlot = nullptr, BuiltArmature** keep = nullptr)
{
    static std::unique_ptr<BonesData> data;
    data = readSkeleton(walkerSkeleton(clip));
    if (!data)
        return -1.f;
    auto* walker = new BuiltArmature(data->armatureDataList.front(), nullptr);
    walker->animation().gotoAndStop("ease", seconds);
    walker->armature->advanceTime(0.02f);
    const float x = walker->bone("body").tween.x;
    if (bodySlot)
        *bodySlot = walker->armature->getSlot("body");
    if (keep)
        *keep = walker;
    else
        delete walker;
    return x;
}

} // namespace

TEST(TimelineStateTest, EasingCurvesMoveTheTweenAsTheyShould)
{
    struct Case
    {
        const char* clip;
        const char* frame;
        float seconds;
        float x;
    };
    const Case cases[] = {
        {"", "", 0.25f, 25.f}, // no easing of its own: linear, the clip deferring to its frames
        {"", R"(tweenEasing="0")", 0.25f, 25.f},
        {"", R"(tweenEasing="0.5")", 0.5f, 62.5f}, // eases out
        {"", R"(tweenEasing="1")", 0.5f, 75.f},
        {"", R"(tweenEasing="-1")", 0.5f, 25.f}, // eases in
        {"", R"(tweenEasing="2")", 0.5f, 50.f}, // in and out
        {"", R"(tweenEasing="2")", 0.25f, 14.6447f},
        {"", R"(tweenEasing="1.5")", 0.25f, 19.8223f}, // half the way to in-and-out
        {"", R"(tweenEasing="3")", 0.25f, 4.2893f}, // beyond 2 overshoots
        {"", R"(tweenEasing="NaN")", 0.5f, 0.f}, // no tween: the frame's pose
        {R"(autoTween="false")", "", 0.5f, 0.f}, // a frame without easing does not tween
        {R"(autoTween="false")", R"(tweenEasing="0.5")", 0.5f, 62.5f},
        {R"(tweenEasing="-1")", R"(tweenEasing="0.5")", 0.5f, 25.f}, // the clip's own easing wins
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.x, bodyXAt(easeClip(c.clip, c.frame), c.seconds), 1e-3f) << "clip [" << c.clip << "] frame [" << c.frame << "] at " << c.seconds;
}

TEST(TimelineStateTest, ColourTweensFromTheNeutralColourAndBack)
{
    Slot* slot = nullptr;
    BuiltArmature* walker = nullptr;
    bodyXAt(easeClip("", "", R"(<colorTransform aO="0" rO="-10" gO="20" bO="0" aM="50" rM="100" gM="100" bM="0"/>)"), 0.5f, &slot, &walker);
    ASSERT_TRUE(slot);
    const ColorTransform& c = slot->colorTransform;
    EXPECT_EQ(-5, c.redOffset);
    EXPECT_EQ(10, c.greenOffset);
    EXPECT_FLOAT_EQ(0.75f, c.alphaMultiplier);
    EXPECT_FLOAT_EQ(1.f, c.redMultiplier);
    EXPECT_FLOAT_EQ(0.5f, c.blueMultiplier);
    EXPECT_TRUE(walker->bone("body").colorChanged);

    // On the coloured frame itself (the clip's last) the colour holds.
    AnimationState* state = walker->animation().gotoAndStop("ease", 1.5f);
    walker->armature->advanceTime(0.f);
    EXPECT_EQ(-10, c.redOffset);
    EXPECT_FLOAT_EQ(0.5f, c.alphaMultiplier);
    EXPECT_EQ(1, state->timelineStateList.front()->currentFrameIndex);
    delete walker;
}

} // namespace test
} // namespace bones
