// The control slider: values from touches over a 200-wide bar under the
// value and allowed ranges, the min/max coupling, the thumb and progress
// layout, the widened touch area, disabling, a cancelled hold, and creators
// that fail without a sprite.

#include "kite/2d/sprite/Sprite.h"
#include "kite/extensions/controls/ControlSlider.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using namespace kite::extension;

namespace {

// Both the file-name creators and sized() use this one picture. Its own dimensions don't matter to
// the layout tests, because sized() gives each sprite the extent it needs.
const std::string kControlSliderImage = std::string(KITE_TEST_DATA_DIR) + "/ui/button-normal.png";

// Takes a snapshot of the slider's value at each event, so a test can check how many events were
// sent as well as what each carried. The cast has no check, so onValue may only be registered on a
// ControlSlider.
class ControlSliderLog : public Ref
{
public:
    void onValue(Ref* sender, ControlEventType) { values.push_back(static_cast<ControlSlider*>(sender)->getValue()); }

    std::vector<float> values;
};

class ControlSliderTest : public test::UITestFixture
{
protected:
    // Setting the texture rect also sets the sprite's content size, so the bar and thumb extents
    // in the tests come from these arguments. The sprite is used without a null check, so the
    // image must load.
    static Sprite* sized(float width, float height)
    {
        Sprite* sprite = Sprite::create(kControlSliderImage);
        sprite->setTextureRect(Rect(0, 0, width, height));
        return sprite;
    }

    // A 200 x 20 bar with a 20 x 30 thumb; the slider's lower-left corner at (20, 100).
    ControlSlider* placed()
    {
        ControlSlider* slider = ControlSlider::create(sized(200, 20), sized(200, 20), sized(20, 30));
        // ASSERT_NE returns void and can't be used in a function that returns a pointer. The
        // failure is recorded here, and each caller repeats the check with ASSERT_NE to stop its
        // test.
        EXPECT_NE(slider, nullptr);
        if (!slider)
            return nullptr;
        // With the anchor at the lower-left corner, a world x is 20 plus the slider's own x. The
        // content is 30 high, so y runs from 100 to 130 and touches at y 115 go through the
        // middle.
        slider->setAnchorPoint(Vec2::ZERO);
        slider->setPosition(Vec2(20, 100));
        scene->addChild(slider);
        slider->addTargetWithActionForControlEvents(&log, kt_control_selector(ControlSliderLog::onValue),
                                                    ControlEventType::VALUE_CHANGED);
        return slider;
    }

    ControlSliderLog log;
};

TEST_F(ControlSliderTest, TouchesSetValuesAcrossTheRangeFromTheStart)
{
    ControlSlider* slider = placed();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getMinimumAllowedValue(), 0);
    EXPECT_EQ(slider->getMaximumAllowedValue(), 1);
    // The bar runs over x 20 to 220 in the world.
    EXPECT_EQ(slider->getContentSize().width, 200);
    EXPECT_EQ(slider->getContentSize().height, 30);
    // The value follows from the press itself, before any move: (120 - 20) / 200 = 0.5. While
    // held, the selected thumb takes the place of the normal one.
    touches.began(Vec2(120, 115));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    EXPECT_FALSE(slider->getThumbSprite()->isVisible());
    EXPECT_TRUE(slider->getSelectedThumbSprite()->isVisible());
    touches.moved(Vec2(70, 115));
    touches.moved(Vec2(70, 115));
    touches.ended(Vec2(70, 115));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    EXPECT_FALSE(slider->isSelected());
    // Began, two moves (the second unchanged) and the release's final value.
    const std::vector<float> expected = {0.5f, 0.25f, 0.25f, 0.25f};
    // A wrong count has to stop the test here, or the loop below would index past the end of the
    // log.
    ASSERT_EQ(log.values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(log.values[i], expected[i], 1e-5) << i;
}

TEST_F(ControlSliderTest, RangesCoupleAndTouchesStayInTheAllowedRange)
{
    ControlSlider* slider = placed();
    ASSERT_NE(slider, nullptr);
    slider->setMinimumValue(0);
    // The allowed maximum has to rise along with the maximum: the touch at the right end below
    // reaches 5, although the allowed range started as 0 to 1.
    slider->setMaximumValue(5);
    // World x 120 is 100 along the 200-wide bar, so the value is 100 / 200 * 5 = 2.5. The points
    // 12 and 228 lie off the bar but inside the widened touch area of 10 to 230, so they are still
    // claimed and then held at 0 and 200 along the bar.
    const struct
    {
        float worldX;
        float value;
        float thumbX;
    } cases[] = {
        {120, 2.5f, 100},
        {12, 0, 0}, // left of the bar
        {228, 5, 200}, // right of the bar
    };
    for (const auto& c : cases) {
        touches.began(Vec2(c.worldX, 115));
        touches.ended(Vec2(c.worldX, 115));
        EXPECT_FLOAT_EQ(slider->getValue(), c.value) << c.worldX;
        EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPosition().x, c.thumbX) << c.worldX;
        EXPECT_FLOAT_EQ(slider->getSelectedThumbSprite()->getPosition().x, c.thumbX) << c.worldX;
        // The progress sprite is cut to end at the thumb's centre, so its width equals the thumb's
        // x.
        EXPECT_FLOAT_EQ(slider->getProgressSprite()->getContentSize().width, c.thumbX) << c.worldX;
    }

    slider->setMaximumValue(1);
    // World x 200 would give 180 / 200 = 0.9, but a touch is held at the allowed maximum of 0.5.
    // setValue below isn't bound by the allowed range, so 0.8 goes through.
    slider->setMaximumAllowedValue(0.5f);
    touches.began(Vec2(200, 115));
    touches.ended(Vec2(200, 115));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    slider->setValue(0.8f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.8f);

    // The ends may not meet or cross. A minimum of 10 above the maximum of 5 pushes the maximum to
    // 10 + 1 = 11, and a maximum of -3 below the minimum of 0 pushes the minimum to -3 - 1 = -4.
    // In both cases the value is pulled back into the new range.
    slider->setMaximumValue(5);
    slider->setMinimumValue(10);
    EXPECT_EQ(slider->getMaximumValue(), 11);
    EXPECT_EQ(slider->getValue(), 10);
    slider->setMinimumValue(0);
    slider->setMaximumValue(-3);
    EXPECT_EQ(slider->getMinimumValue(), -4);
    EXPECT_EQ(slider->getValue(), -3);
}

TEST_F(ControlSliderTest, TheTouchAreaReachesHalfAThumbBeyondEachEnd)
{
    ControlSlider* slider = placed();
    ASSERT_NE(slider, nullptr);
    // Box x 20 to 220, widened to 10 to 230.
    for (float x : {10.5f, 229.5f}) {
        log.values.clear();
        touches.tap(Vec2(x, 115));
        // A claimed tap logs two values, one for the press and one for the release.
        EXPECT_EQ(log.values.size(), 2u) << x;
    }
    for (float x : {9.0f, 231.0f}) {
        log.values.clear();
        touches.tap(Vec2(x, 115));
        EXPECT_TRUE(log.values.empty()) << x;
    }

    // Only the thumb is dimmed; the bar keeps full opacity. The tap at the middle would otherwise
    // have logged two values.
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    EXPECT_EQ(slider->getBackgroundSprite()->getOpacity(), 255);
    log.values.clear();
    touches.tap(Vec2(120, 115));
    EXPECT_TRUE(log.values.empty());
    slider->setEnabled(true);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 255);
}

TEST_F(ControlSliderTest, ACancelledHoldEndsWithoutAFinalValue)
{
    ControlSlider* slider = placed();
    ASSERT_NE(slider, nullptr);
    touches.began(Vec2(120, 115));
    // Dropping the value logged by the press leaves only what the cancel itself might send.
    log.values.clear();
    // The cancel point differs from the press on purpose: if it were taken as a position, the
    // value would become (180 - 20) / 200 = 0.8 instead of staying at 0.5.
    touches.cancelled(Vec2(180, 115));
    EXPECT_TRUE(log.values.empty());
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    EXPECT_FALSE(slider->getSelectedThumbSprite()->isVisible());
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
}

TEST_F(ControlSliderTest, CreatorsFailWithoutASprite)
{
    EXPECT_EQ(ControlSlider::create("no-such-bar.png", kControlSliderImage, kControlSliderImage), nullptr);
    EXPECT_EQ(ControlSlider::create(kControlSliderImage, kControlSliderImage, kControlSliderImage, "no-such.png"),
              nullptr);
    EXPECT_EQ(ControlSlider::create(sized(10, 10), nullptr, sized(10, 10)), nullptr);
    // Given three images, the creator still supplies a selected thumb, told apart from the normal
    // one by its grey tint.
    ControlSlider* slider = ControlSlider::create(kControlSliderImage, kControlSliderImage, kControlSliderImage);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getSelectedThumbSprite()->getColor(), Color3B::GRAY);
    EXPECT_EQ(slider->getValue(), 0);
}

} // namespace
