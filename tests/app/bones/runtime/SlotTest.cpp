// Slots: switching displays in and out of the armature's container, the
// draw order after a z-order change, and displays chosen by frames.

#include <gtest/gtest.h>

#include "tests/app/bones/runtime/BonesTestArmature.h"
#include "tests/app/bones/runtime/BonesTestSkeleton.h"

namespace bones {
namespace test {

TEST(SlotTest, ChangeDisplayClampsHidesAndShowsAgain)
{
    const auto data = readSkeleton(walkerSkeleton(""));
    ASSERT_TRUE(data);
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    walker.armature->advanceTime(0.f);
    TestContainer& container = walker.armature->container;
    EXPECT_EQ("body/a arm hand", container.names());

    Slot* body = walker.armature->getSlot("body");
    struct Step
    {
        int index;
        int displayIndex;
        const char* shown;
    };
    const Step steps[] = {
        {5, 2, "body/c arm hand"}, // past the list: its last display, in the same place
        {-1, 2, "arm hand"},
        {-1, 2, "arm hand"},
        {2, 2, "arm hand body/c"}, // shown again at the end until the next sort
        {1, 1, "arm hand body/b"},
    };
    for (const Step& step : steps) {
        body->changeDisplay(step.index);
        EXPECT_EQ(step.displayIndex, body->getDisplayIndex()) << step.index;
        EXPECT_EQ(step.shown, container.names()) << step.index;
    }
    walker.armature->advanceTime(0.f);
    EXPECT_EQ("body/b arm hand", container.names());
    EXPECT_EQ(body, walker.armature->getSlotByDisplay(container.children.front()));
    EXPECT_EQ(&walker.bone("body"), walker.armature->getBoneByDisplay(container.children.front()));

    // The same display again changes nothing.
    TestDisplay* shown = container.children.front();
    body->setDisplay(shown, DISPLAY_ARMATURE, false);
    EXPECT_EQ(nullptr, body->getChildArmature());
}

TEST(SlotTest, AZOrderChangeRedrawsInOrderOnTheNextFrame)
{
    const auto data = readSkeleton(walkerSkeleton(""));
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    walker.armature->advanceTime(0.f);
    Slot* body = walker.armature->getSlot("body");

    body->setZOrder(5.f);
    EXPECT_FLOAT_EQ(5.f, body->getZOrder());
    EXPECT_TRUE(walker.armature->slotsZOrderChanged);
    EXPECT_EQ("body/a arm hand", walker.armature->container.names());
    walker.armature->advanceTime(0.f);
    EXPECT_EQ("arm hand body/a", walker.armature->container.names());
    EXPECT_FALSE(walker.armature->slotsZOrderChanged);
    // An unchanged z-order flags nothing.
    body->setZOrder(5.f);
    EXPECT_FALSE(walker.armature->slotsZOrderChanged);
}

TEST(SlotTest, FramesSwitchAndHideDisplays)
{
    const auto data = readSkeleton(walkerSkeleton(R"(<animation name="swap" duration="3" loop="1">
    <timeline name="body">
     <frame duration="1" displayIndex="1">)" + pose(0)
                                                  + R"(</frame>
     <frame duration="1" displayIndex="-1">)" + pose(0)
                                                  + R"(</frame>
     <frame duration="1" displayIndex="2">)" + pose(0)
                                                  + R"(</frame>
    </timeline></animation>)"));
    ASSERT_TRUE(data);
    BuiltArmature walker(data->armatureDataList.front(), nullptr);
    walker.animation().gotoAndPlay("swap", 0.f, -1.f, -1, 0, "", Animation::FADE_SAME_LAYER_AND_GROUP, true, false);

    // Mid-frame times: 50, 150 and 250 ms. The fade-in hid the bones the
    // clip does not animate.
    const char* expected[] = {"body/b", "", "body/c"};
    float step = 0.05f;
    for (const char* shown : expected) {
        walker.armature->advanceTime(step);
        step = 0.1f;
        EXPECT_EQ(shown, walker.armature->container.names());
    }
}

} // namespace test
} // namespace bones
