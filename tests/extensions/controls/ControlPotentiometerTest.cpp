// The control potentiometer: a fresh knob, a quarter turn clockwise, turns
// held at the range's ends, a step across the direction below the centre,
// the range coupling, the round touch area and a cancelled turn.

#include "kite/2d/draw/ProgressTimer.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/extensions/controls/ControlPotentiometer.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using namespace kite::extension;

namespace {

const std::string kControlPotentiometerDir = std::string(KITE_TEST_DATA_DIR) + "/extensions/";

class ControlPotentiometerLog : public Ref
{
public:
    void onValue(Ref* sender, ControlEventType)
    {
        values.push_back(static_cast<ControlPotentiometer*>(sender)->getValue());
    }

    std::vector<float> values;
};

class ControlPotentiometerTest : public test::UITestFixture
{
protected:
    // A 100 x 100 knob whose progress timer (its centre) stands at (50, 50),
    // the knob's lower-left corner at (78, 78): the centre at (128, 128) in the world.
    ControlPotentiometer* placed()
    {
        ControlPotentiometer* knob = ControlPotentiometer::create(kControlPotentiometerDir + "knob-track.png",
                                                                  kControlPotentiometerDir + "knob-progress.png",
                                                                  kControlPotentiometerDir + "knob-thumb.png");
        EXPECT_NE(knob, nullptr);
        if (!knob)
            return nullptr;
        knob->getProgressTimer()->setPosition(Vec2(50, 50));
        knob->getThumbSprite()->setPosition(Vec2(50, 50));
        knob->setAnchorPoint(Vec2::ZERO);
        knob->setPosition(Vec2(78, 78));
        scene->addChild(knob);
        knob->addTargetWithActionForControlEvents(&log, kt_control_selector(ControlPotentiometerLog::onValue),
                                                  ControlEventType::VALUE_CHANGED);
        return knob;
    }

    const Vec2 centre = Vec2(128, 128);
    ControlPotentiometerLog log;
};

TEST_F(ControlPotentiometerTest, AQuarterTurnClockwiseRaisesAQuarter)
{
    ControlPotentiometer* knob = placed();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getValue(), 0);
    EXPECT_EQ(knob->getProgressTimer()->getPercentage(), 0);
    EXPECT_EQ(knob->getThumbSprite()->getRotation(), 0);

    touches.began(centre + Vec2(0, 30));
    EXPECT_TRUE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::GRAY);
    // Up to the right in small steps.
    for (int degrees = 10; degrees <= 90; degrees += 10) {
        const float a = degrees * static_cast<float>(M_PI) / 180;
        touches.moved(centre + Vec2(30 * std::sin(a), 30 * std::cos(a)));
    }
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-4);
    EXPECT_NEAR(knob->getProgressTimer()->getPercentage(), 25, 1e-2);
    EXPECT_NEAR(knob->getThumbSprite()->getRotation(), 90, 1e-2);
    touches.ended(centre + Vec2(30, 0));
    EXPECT_FALSE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::WHITE);
    EXPECT_EQ(log.values.size(), 9u);
}

TEST_F(ControlPotentiometerTest, TurnsStopAtTheEndsAndCrossBelowTheCentreSmoothly)
{
    ControlPotentiometer* knob = placed();
    ASSERT_NE(knob, nullptr);
    // Anticlockwise from the top: held at 0, then back clockwise raises at once.
    touches.began(centre + Vec2(0, 30));
    touches.moved(centre + Vec2(-30, 0));
    EXPECT_EQ(knob->getValue(), 0);
    touches.moved(centre + Vec2(0, 30));
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-4);
    // Round to the right and just across straight down (the raw angle jumps by 360 there).
    touches.moved(centre + Vec2(30, 0));
    const float offBelow = std::atan(1.0f / 30) / (2 * static_cast<float>(M_PI));
    touches.moved(centre + Vec2(1, -30));
    EXPECT_NEAR(knob->getValue(), 0.75f - offBelow, 1e-4);
    touches.moved(centre + Vec2(-1, -30));
    EXPECT_NEAR(knob->getValue(), 0.75f + offBelow, 1e-4);
    // A drag outside the circle keeps turning, and a full range stops at 1.
    touches.moved(centre + Vec2(-200, 0));
    touches.moved(centre + Vec2(0, 200));
    touches.moved(centre + Vec2(200, 0));
    EXPECT_EQ(knob->getValue(), 1);
    // A cancel ends the turn like a release.
    touches.cancelled(centre);
    EXPECT_FALSE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::WHITE);
}

TEST_F(ControlPotentiometerTest, RangesCoupleAndTheTouchAreaIsRound)
{
    ControlPotentiometer* knob = placed();
    ASSERT_NE(knob, nullptr);
    knob->setValue(0.5f);
    knob->setMaximumValue(100);
    EXPECT_EQ(knob->getValue(), 0.5f);
    EXPECT_NEAR(knob->getProgressTimer()->getPercentage(), 0.5f, 1e-5);
    EXPECT_NEAR(knob->getThumbSprite()->getRotation(), 1.8f, 1e-5);
    knob->setMinimumValue(200);
    EXPECT_EQ(knob->getMaximumValue(), 201);
    EXPECT_EQ(knob->getValue(), 200);

    log.values.clear();
    // The corner of the bounding box lies outside the circle of radius 50.
    touches.tap(Vec2(80, 80));
    touches.tap(centre + Vec2(49, 0));
    EXPECT_EQ(log.values.size(), 0u);
    EXPECT_FALSE(knob->isSelected());
    touches.began(centre + Vec2(49, 0));
    EXPECT_TRUE(knob->isSelected());
    touches.ended(centre + Vec2(49, 0));

    knob->setEnabled(false);
    EXPECT_EQ(knob->getThumbSprite()->getOpacity(), 128);
    touches.began(centre);
    EXPECT_FALSE(knob->isSelected());
    touches.ended(centre);
}

TEST_F(ControlPotentiometerTest, CreateFailsWhenAnImageIsMissing)
{
    EXPECT_EQ(ControlPotentiometer::create(kControlPotentiometerDir + "knob-track.png", "no-such-progress.png",
                                           kControlPotentiometerDir + "knob-thumb.png"),
              nullptr);
    EXPECT_EQ(ControlPotentiometer::create(kControlPotentiometerDir + "knob-track.png",
                                           kControlPotentiometerDir + "knob-progress.png", "no-such-thumb.png"),
              nullptr);
}

} // namespace
