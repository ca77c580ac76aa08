// The control switch: its on and off positions, a tap that toggles over the
// 0.2 s snap, drags that set by the half of release and stop at the ends, a
// cancel that ends like a release, labels, disabling, and creators that fail
// without a sprite.

#include "kite/2d/label/Label.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/extensions/controls/ControlSwitch.h"
#include "kite/extensions/controls/ControlSwitchSprite.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using namespace kite::extension;

namespace {

// Used at its full size, without a texture rect, so the picture itself sets the 64 x 32 window and
// the width the tests expect.
const std::string kControlSwitchMask = std::string(KITE_TEST_DATA_DIR) + "/extensions/switch-mask.png";
const std::string kControlSwitchImage = std::string(KITE_TEST_DATA_DIR) + "/ui/button-normal.png";

// Logs the state at each event, repeats included, so a test can tell an event that changed nothing
// from no event at all.
class ControlSwitchLog : public Ref
{
public:
    void onValue(Ref* sender, ControlEventType) { states.push_back(static_cast<ControlSwitch*>(sender)->isOn()); }

    std::vector<bool> states;
};

class ControlSwitchTest : public test::UITestFixture
{
protected:
    // Stretches or cuts the shared picture to a chosen extent through the texture rect. The
    // strip's positions are worked out from these widths.
    static Sprite* sized(float width, float height)
    {
        Sprite* sprite = Sprite::create(kControlSwitchImage);
        sprite->setTextureRect(Rect(0, 0, width, height));
        return sprite;
    }

    // A 64 x 32 window with a 60-wide on image and a 40-wide thumb, centred at (128, 128):
    // x 96 to 160 in the world.
    ControlSwitch* placed(Label* onLabel = nullptr, Label* offLabel = nullptr)
    {
        ControlSwitch* control = ControlSwitch::create(Sprite::create(kControlSwitchMask), sized(60, 32),
                                                       sized(60, 32), sized(40, 32), onLabel, offLabel);
        EXPECT_NE(control, nullptr);
        if (!control)
            return nullptr;
        // Unlike a control anchored at its corner, this one is placed by its centre, so x 128 is
        // also the line between the off half and the on half of a release.
        control->setPosition(Vec2(128, 128));
        scene->addChild(control);
        control->addTargetWithActionForControlEvents(&log, kt_control_selector(ControlSwitchLog::onValue),
                                                     ControlEventType::VALUE_CHANGED);
        return control;
    }

    ControlSwitchLog log;
};

TEST_F(ControlSwitchTest, SetOnMovesTheStripBetweenItsPositions)
{
    ControlSwitch* control = placed();
    ASSERT_NE(control, nullptr);
    ControlSwitchSprite* strip = control->getSwitchSprite();
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(control->getContentSize().width, 64);
    // The off position brings the thumb's centre from the end of the on image to half a thumb from
    // the left edge: 40 / 2 - 60 = -40.
    EXPECT_EQ(strip->getOffPosition(), -40);
    EXPECT_EQ(strip->getSliderXPosition(), 0);
    EXPECT_EQ(strip->getThumbSprite()->getPosition().x, 60);
    EXPECT_TRUE(log.states.empty());

    control->setOn(false);
    EXPECT_EQ(strip->getSliderXPosition(), -40);
    // The parts move together with the strip: the thumb goes from 60 to 60 - 40 = 20, and the off
    // image's centre from 60 + 30 = 90 to 50.
    EXPECT_EQ(strip->getThumbSprite()->getPosition().x, 20);
    EXPECT_EQ(strip->getOffSprite()->getPosition().x, 50);
    // Setting the state it already has still sends an event, hence two equal entries in the log.
    control->setOn(false);
    EXPECT_EQ(log.states, (std::vector<bool> {false, false}));
}

TEST_F(ControlSwitchTest, ATapTogglesOverTheSnap)
{
    ControlSwitch* control = placed();
    ASSERT_NE(control, nullptr);
    ControlSwitchSprite* strip = control->getSwitchSprite();
    touches.began(Vec2(128, 128));
    EXPECT_EQ(strip->getThumbSprite()->getColor(), Color3B::GRAY);
    // Without a move, the release toggles the state and the point's half plays no part. The state
    // changes at once; only the strip takes time to follow.
    touches.ended(Vec2(128, 128));
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(log.states, (std::vector<bool> {false})) << "sent as the snap starts";
    EXPECT_EQ(strip->getThumbSprite()->getColor(), Color3B::WHITE);
    // Six frames are 0.1 s, half of the snap, so the strip must be strictly between its ends.
    // Twelve more make 0.3 s, past the end of the snap.
    frames(6);
    EXPECT_LT(strip->getSliderXPosition(), 0);
    EXPECT_GT(strip->getSliderXPosition(), -40);
    frames(12);
    EXPECT_EQ(strip->getSliderXPosition(), -40);

    // A cancelled tap toggles too.
    touches.began(Vec2(128, 128));
    touches.cancelled(Vec2(128, 128));
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(log.states.size(), 2u);
}

TEST_F(ControlSwitchTest, ADragFollowsTheFingerAndSetsByTheHalfOfRelease)
{
    ControlSwitch* control = placed();
    ASSERT_NE(control, nullptr);
    ControlSwitchSprite* strip = control->getSwitchSprite();
    // The strip moves by the finger's distance from the press: 130 - 150 = -20. At x 40 that would
    // be -110, which is held at -40, and at x 250 the strip is held at 0.
    touches.began(Vec2(150, 128));
    touches.moved(Vec2(130, 128));
    EXPECT_NEAR(strip->getSliderXPosition(), -20, 1e-3);
    EXPECT_TRUE(control->hasMoved());
    touches.moved(Vec2(40, 128));
    EXPECT_FLOAT_EQ(strip->getSliderXPosition(), -40) << "held at the off end";
    touches.moved(Vec2(250, 128));
    EXPECT_FLOAT_EQ(strip->getSliderXPosition(), 0) << "held at the on end";
    // Released in the left half: off, wherever the strip stands.
    touches.ended(Vec2(110, 128));
    EXPECT_FALSE(control->isOn());
    // 15 frames are 0.25 s, enough for the 0.2 s snap to finish before the next press.
    frames(15);
    EXPECT_EQ(strip->getSliderXPosition(), -40);

    touches.began(Vec2(110, 128));
    touches.moved(Vec2(112, 128));
    // The cancel point, 140, lies right of the centre at 128, so the switch ends on.
    touches.cancelled(Vec2(140, 128));
    EXPECT_TRUE(control->isOn()) << "a cancelled drag snaps by its half";
    EXPECT_EQ(log.states, (std::vector<bool> {false, true}));
}

TEST_F(ControlSwitchTest, LabelsSitBesideTheThumb)
{
    Label* on = Label::createWithSystemFont("On", "Arial", 12);
    Label* off = Label::createWithSystemFont("Off", "Arial", 12);
    ControlSwitch* control = placed(on, off);
    ASSERT_NE(control, nullptr);
    // With the strip at its on position, the images' centres are at 30 and 90. Each label is moved
    // away from the thumb by a sixth of the thumb's width, 40 / 6, to about 23.3 and 96.7.
    EXPECT_FLOAT_EQ(on->getPosition().x, 30 - 40.0f / 6);
    EXPECT_FLOAT_EQ(off->getPosition().x, 90 + 40.0f / 6);
    EXPECT_EQ(on->getParent(), off->getParent());

    // A switch made without labels must add no empty nodes for them. The count of one is asserted
    // first because the next line reads child 0.
    ControlSwitch* bare = placed();
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->getSwitchSprite()->getChildrenCount(), 1u);
    EXPECT_EQ(bare->getSwitchSprite()->getChildren().at(0)->getChildrenCount(), 3u) << "on, off and thumb";
}

TEST_F(ControlSwitchTest, DisablingDimsAndStopsTouches)
{
    ControlSwitch* control = placed();
    ASSERT_NE(control, nullptr);
    control->setEnabled(false);
    // Disabling shows in the opacity of the strip and in isEnabled, while the state stays NORMAL,
    // so getState alone doesn't tell that the switch is disabled.
    EXPECT_EQ(control->getSwitchSprite()->getOpacity(), 128);
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    // This tap is at the same point that toggles an enabled switch, so an unchanged state and an
    // empty log show that the touch was ignored.
    touches.tap(Vec2(128, 128));
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(log.states.empty());
}

TEST_F(ControlSwitchTest, CreatorsFailWithoutASprite)
{
    // The labels may be left out, but the mask and the sprites may not: first the mask comes from
    // an image that can't be loaded, then the off sprite is a plain null.
    EXPECT_EQ(ControlSwitch::create(Sprite::create("no-such-mask.png"), sized(60, 32), sized(60, 32), sized(40, 32)),
              nullptr);
    EXPECT_EQ(ControlSwitch::create(Sprite::create(kControlSwitchMask), sized(60, 32), nullptr, sized(40, 32)),
              nullptr);
}

} // namespace
