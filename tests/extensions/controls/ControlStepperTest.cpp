// The control stepper: a tap steps once on release, a held half repeats on
// the slow then fast timeline (frames at 1/60 s), leaving and coming back
// restarts the slow phase, a cancel stops the repeat, the bounds and
// wrapping, the label colours and the layout of two 50 x 40 halves.

#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/extensions/controls/ControlStepper.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using namespace kite::extension;

namespace {

const std::string kControlStepperImage = std::string(KITE_TEST_DATA_DIR) + "/ui/button-normal.png";
// The label colour tells whether a half can still step: the first is expected while there is room
// in that direction, the second once the value stands at that bound without wrapping.
const Color3B kControlStepperEnabled(55, 55, 55);
const Color3B kControlStepperDisabled(147, 147, 147);

// Logs the value at each event. The tests compare these doubles exactly, which works because the
// values and steps used are whole numbers.
class ControlStepperLog : public Ref
{
public:
    void onValue(Ref* sender, ControlEventType)
    {
        values.push_back(static_cast<ControlStepper*>(sender)->getValue());
    }

    std::vector<double> values;
};

class ControlStepperTest : public test::UITestFixture
{
protected:
    // Returns a new sprite on each call, since the minus and plus halves are separate nodes and a
    // node can have only one parent.
    static Sprite* half()
    {
        Sprite* sprite = Sprite::create(kControlStepperImage);
        sprite->setTextureRect(Rect(0, 0, 50, 40));
        return sprite;
    }

    // Lower-left corner at (50, 100): minus x 50 to 100, plus x 100 to 150.
    ControlStepper* placed()
    {
        ControlStepper* stepper = ControlStepper::create(half(), half());
        EXPECT_NE(stepper, nullptr);
        if (!stepper)
            return nullptr;
        // The lower-left anchor makes world coordinates the stepper's own plus (50, 100), which
        // the two touch points below rely on.
        stepper->setAnchorPoint(Vec2::ZERO);
        stepper->setPosition(Vec2(50, 100));
        scene->addChild(stepper);
        stepper->addTargetWithActionForControlEvents(&log, kt_control_selector(ControlStepperLog::onValue),
                                                     ControlEventType::VALUE_CHANGED);
        return stepper;
    }

    // The centres of the two halves: 50 + 25 = 75 and 50 + 75 = 125 across, 100 + 20 = 120 up.
    const Vec2 minus = Vec2(75, 120);
    const Vec2 plus = Vec2(125, 120);
    ControlStepperLog log;
};

TEST_F(ControlStepperTest, HalvesAreLaidOutSideBySide)
{
    ControlStepper* stepper = placed();
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(stepper->getContentSize().width, 100);
    EXPECT_EQ(stepper->getContentSize().height, 40);
    EXPECT_EQ(stepper->getMinusSprite()->getPosition(), Vec2(25, 20));
    EXPECT_EQ(stepper->getPlusSprite()->getPosition(), Vec2(75, 20));
    // Each label is a child of its half, so this position is measured from the half's own corner
    // and is the middle of 50 x 40.
    EXPECT_EQ(stepper->getMinusLabel()->getPosition(), Vec2(25, 20));
    EXPECT_EQ(stepper->getMinusLabel()->getParent(), stepper->getMinusSprite());
    EXPECT_EQ(stepper->getMinusLabel()->getString(), "-");
    EXPECT_EQ(stepper->getPlusLabel()->getString(), "+");
    // A fresh stepper stands at 0, its minimum, so the minus half starts out disabled and the plus
    // half enabled.
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), kControlStepperDisabled);
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), kControlStepperEnabled);
    EXPECT_TRUE(stepper->isContinuous());
    EXPECT_EQ(stepper->getMaximumValue(), 100);
    EXPECT_TRUE(log.values.empty()) << "initialisation sends nothing";
}

TEST_F(ControlStepperTest, ATapStepsOnceWhenTheFingerLifts)
{
    ControlStepper* stepper = placed();
    ASSERT_NE(stepper, nullptr);
    touches.began(plus);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::GRAY);
    EXPECT_EQ(stepper->getMinusSprite()->getColor(), Color3B::WHITE);
    EXPECT_TRUE(log.values.empty());
    // The press only changes the look; the step comes with the release. Leaving the minimum also
    // turns the minus label to its enabled colour.
    touches.ended(plus);
    EXPECT_EQ(log.values, (std::vector<double> {1}));
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE);
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), kControlStepperEnabled);
    touches.tap(minus);
    EXPECT_EQ(stepper->getValue(), 0);
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), kControlStepperDisabled);
    touches.tap(Vec2(200, 120));
    EXPECT_EQ(log.values.size(), 2u) << "a touch outside is not claimed";
}

TEST_F(ControlStepperTest, HoldingRepeatsSlowlyThenFast)
{
    ControlStepper* stepper = placed();
    ASSERT_NE(stepper, nullptr);
    touches.began(plus);
    // Steps at 0.45, 0.9, 1.35, 1.8 s (frames 27, 54, 81, 108), then every 0.15 s from 2.25 s (135, 144, 153).
    const struct
    {
        int frame;
        double value;
    } timeline[] = {{25, 0}, {29, 1}, {52, 1}, {56, 2}, {79, 2}, {83, 3}, {106, 3}, {110, 4}, {133, 4}, {137, 5}, {142, 5}, {146, 6}, {155, 7}};
    int at = 0;
    for (const auto& point : timeline) {
        // The table holds frames counted from the press, so only the difference to the previous
        // row is run.
        frames(point.frame - at);
        at = point.frame;
        EXPECT_EQ(stepper->getValue(), point.value) << "frame " << point.frame;
    }
    // The release adds its own step to those of the repeat, 7 + 1 = 8. The next repeat would have
    // come at frame 162, so this step can't be one of them.
    touches.ended(plus);
    EXPECT_EQ(stepper->getValue(), 8);
    frames(60);
    EXPECT_EQ(stepper->getValue(), 8) << "the repeat stops on release";
    EXPECT_EQ(log.values, (std::vector<double> {1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ControlStepperTest, LeavingStopsTheRepeatAndComingBackRestartsItSlowly)
{
    ControlStepper* stepper = placed();
    ASSERT_NE(stepper, nullptr);
    touches.began(plus);
    frames(29);
    EXPECT_EQ(stepper->getValue(), 1);
    // y 200 is above the stepper's top at 140. The 60 frames that follow would hold two slow steps
    // if the repeat were still running.
    touches.moved(Vec2(125, 200));
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE);
    frames(60);
    EXPECT_EQ(stepper->getValue(), 1);
    // The wait starts from zero on return: nothing after 25 frames, one step by frame 29, just as
    // after a fresh press.
    touches.moved(plus);
    frames(25);
    EXPECT_EQ(stepper->getValue(), 1);
    frames(4);
    EXPECT_EQ(stepper->getValue(), 2);

    // A cancel stops the repeat and the pressed look, without a final step.
    touches.cancelled(plus);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE);
    frames(120);
    EXPECT_EQ(stepper->getValue(), 2);
    EXPECT_EQ(log.values, (std::vector<double> {1, 2}));
}

TEST_F(ControlStepperTest, BoundsHoldOrWrap)
{
    ControlStepper* stepper = placed();
    ASSERT_NE(stepper, nullptr);
    // Setting the value from code sends an event too. It is the first of the two counted below;
    // the release at the bound is the second.
    stepper->setValue(100);
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), kControlStepperDisabled);
    // With no room to step up and wrapping off, the plus half isn't taken as pressed and keeps its
    // normal colour.
    touches.began(plus);
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::NONE);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE);
    touches.ended(plus);
    EXPECT_EQ(stepper->getValue(), 100);
    EXPECT_EQ(log.values.size(), 2u) << "the release at the bound still sends";

    stepper->setWraps(true);
    // 100 + 1 passes the maximum, so the value goes to the minimum, 0.
    touches.tap(plus);
    EXPECT_EQ(stepper->getValue(), 0);

    // The range is 0 to 10 with a step of 3. A step past a bound lands exactly on the opposite
    // bound and the excess is dropped: 1 - 3 = -2 gives 10, not 8, and 9 + 3 = 12 gives 0. The
    // last row stays in range and steps normally.
    const struct
    {
        double value;
        Vec2 at;
        double result;
    } cases[] = {
        {1, minus, 10}, // 1 - 3 wraps to the maximum
        {9, plus, 0}, // 9 + 3 wraps to the minimum
        {4, minus, 1},
    };
    stepper->setMaximumValue(10);
    stepper->setStepValue(3);
    for (const auto& c : cases) {
        stepper->setValue(c.value);
        touches.tap(c.at);
        EXPECT_EQ(stepper->getValue(), c.result) << c.value;
    }

    // With wrapping off, a minimum raised above the current value pulls the value up to it. Going
    // from 0 to 5 this way sends a single event.
    stepper->setWraps(false);
    stepper->setValue(0);
    log.values.clear();
    stepper->setMinimumValue(5);
    EXPECT_EQ(log.values, (std::vector<double> {5}));
}

TEST_F(ControlStepperTest, CreateFailsWithoutASprite)
{
    // Each half is left out in turn: the minus half as a plain null, the plus half through an
    // image that can't be loaded.
    EXPECT_EQ(ControlStepper::create(nullptr, half()), nullptr);
    EXPECT_EQ(ControlStepper::create(half(), Sprite::create("no-such-image.png")), nullptr);
}

} // namespace
