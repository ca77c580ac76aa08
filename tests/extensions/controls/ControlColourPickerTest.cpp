// The colour pickers on the sheet that tools/gen_control_fixtures.py draws:
// a fresh panel at hue 0 (read back in pixels), setColor placing the hue slider and the dragger,
// the hue ring's touch band, hue drags that recolour the field and the
// panel, the field's values from its box, disabling, and a panel that
// fails without its sheet.

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/extensions/controls/ControlColourPicker.h"
#include "kite/extensions/controls/ControlHuePicker.h"
#include "kite/extensions/controls/ControlSaturationBrightnessPicker.h"
#include "kite/platform/FileUtils.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::extension;

namespace {

class ControlColourPickerLog : public Ref
{
public:
    void onPanel(Ref*, ControlEventType) { ++panel; }
    void onHue(Ref*, ControlEventType) { ++hue; }

    int panel = 0;
    int hue = 0;
};

// Panel 196 x 176 centred on its origin: the ring (160 wide) at (-90, -80),
// the field (120 wide) at (-70, -60); both centred on (-10, 0).
class ControlColourPickerTest : public test::UITestFixture
{
protected:
    void SetUp() override
    {
        test::UITestFixture::SetUp();
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(KITE_TEST_DATA_DIR, true);
    }

    void TearDown() override
    {
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("extensions/KTControlColourPickerSpriteSheet.plist");
        FileUtils::getInstance()->setSearchPaths(searchPaths);
        test::UITestFixture::TearDown();
    }

    // The panel's origin at (128, 128) of the world.
    ControlColourPicker* placed()
    {
        ControlColourPicker* panel = ControlColourPicker::create();
        EXPECT_NE(panel, nullptr);
        if (!panel)
            return nullptr;
        panel->setPosition(Vec2(128, 128));
        scene->addChild(panel);
        panel->addTargetWithActionForControlEvents(&log, kt_control_selector(ControlColourPickerLog::onPanel),
                                                   ControlEventType::VALUE_CHANGED);
        panel->getHuePicker()->addTargetWithActionForControlEvents(
            &log, kt_control_selector(ControlColourPickerLog::onHue), ControlEventType::VALUE_CHANGED);
        return panel;
    }

    static void expectAt(const Vec2& actual, const Vec2& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
    }

    const Vec2 origin = Vec2(128, 128);
    std::vector<std::string> searchPaths;
    ControlColourPickerLog log;
};

TEST_F(ControlColourPickerTest, AFreshPanelShowsHueZero)
{
    ControlColourPicker* panel = placed();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getContentSize().width, 196);
    EXPECT_EQ(panel->getColor(), Color3B::WHITE) << "the node colour is untouched";
    ControlHuePicker* hue = panel->getHuePicker();
    ControlSaturationBrightnessPicker* field = panel->getcolourPicker();
    expectAt(hue->getStartPos(), Vec2(-90, -80), "ring corner");
    // Radius 80 - 15 = 65 left of the centre.
    expectAt(hue->getSlider()->getPosition(), Vec2(-75, 0), "hue slider");
    EXPECT_EQ(field->getBackground()->getColor(), Color3B(255, 0, 0));
    // Saturation 0 and value 0 are the box's lower right (25, -25), inside the disc.
    expectAt(field->getSlider()->getPosition(), Vec2(25, -25), "dragger");

    // Drawn through the batch: the ring red at its left, cyan at its right, the panel grey outside it.
    frame();
    const auto near = [](const std::array<uint8_t, 4>& p, int r, int g, int b) {
        return std::abs(p[0] - r) < 16 && std::abs(p[1] - g) < 16 && std::abs(p[2] - b) < 16;
    };
    EXPECT_TRUE(near(pixelAt(origin + Vec2(-85, 0)), 255, 0, 0));
    EXPECT_TRUE(near(pixelAt(origin + Vec2(65, 0)), 0, 255, 255));
    EXPECT_TRUE(near(pixelAt(origin + Vec2(-95, 80)), 96, 96, 104));
}

TEST_F(ControlColourPickerTest, SetColorPlacesTheSliderAndTheDragger)
{
    ControlColourPicker* panel = placed();
    ASSERT_NE(panel, nullptr);
    panel->setColor(Color3B(0, 0, 255));
    EXPECT_EQ(log.panel, 0);
    EXPECT_EQ(log.hue, 0);
    EXPECT_NEAR(panel->getCurrentColour().h, 240, 1e-9);
    const float angle = 60 * static_cast<float>(M_PI) / 180;
    expectAt(panel->getHuePicker()->getSlider()->getPosition(),
             Vec2(-10 + 65 * std::cos(angle), 65 * std::sin(angle)), "hue slider upper right");
    EXPECT_EQ(panel->getcolourPicker()->getBackground()->getColor(), Color3B(0, 0, 255));
    // Saturation 1, value 1: the box's left edge and top (-35, 35), inside the disc.
    expectAt(panel->getcolourPicker()->getSlider()->getPosition(), Vec2(-35, 35), "dragger");
}

TEST_F(ControlColourPickerTest, TheRingTakesTouchesInItsBandAndRecolours)
{
    ControlColourPicker* panel = placed();
    ASSERT_NE(panel, nullptr);
    // Distances from (-10, 0) straight down. The band is open at 59 and 80; the field's
    // disc (radius 60) lies over its inner edge, so the field stands aside for this.
    panel->getcolourPicker()->setEnabled(false);
    const struct
    {
        float distance;
        bool claimed;
    } cases[] = {{58.5f, false}, {80.5f, false}, {59.5f, true}, {79.5f, true}, {70, true}};
    for (const auto& c : cases) {
        const int before = log.hue;
        touches.began(origin + Vec2(-10, -c.distance));
        touches.ended(origin + Vec2(-10, -c.distance));
        EXPECT_EQ(log.hue - before, c.claimed ? 1 : 0) << c.distance;
    }
    panel->getcolourPicker()->setEnabled(true);
    // Straight below the centre is hue 90.
    EXPECT_NEAR(panel->getHuePicker()->getHue(), 90, 1e-3);

    log.hue = log.panel = 0;
    panel->getcolourPicker()->updateDraggerWithHSV(HSV {0, 1, 1});
    panel->setColor(Color3B(255, 0, 0));
    touches.began(origin + Vec2(-80, 0));
    // Moving to the right of the centre: hue 180, cyan.
    touches.moved(origin + Vec2(60, 0));
    touches.moved(origin + Vec2(200, 0)); // off the ring: ignored
    touches.ended(origin + Vec2(200, 0));
    EXPECT_EQ(log.hue, 2);
    EXPECT_EQ(log.panel, 2);
    EXPECT_NEAR(panel->getHuePicker()->getHue(), 180, 1e-3);
    EXPECT_EQ(panel->getcolourPicker()->getBackground()->getColor(), Color3B(0, 255, 255));
    EXPECT_EQ(panel->getColor(), Color3B(0, 255, 255));
}

TEST_F(ControlColourPickerTest, TheFieldsValuesComeFromItsBox)
{
    ControlColourPicker* panel = placed();
    ASSERT_NE(panel, nullptr);
    ControlSaturationBrightnessPicker* field = panel->getcolourPicker();
    panel->setColor(Color3B(255, 0, 0));
    log.panel = 0;
    // Inside the disc, inside the box: saturation from the right, value from the bottom.
    touches.began(origin + Vec2(-5, 5));
    EXPECT_NEAR(field->getSaturation(), 1 - 30.0f / 60, 1e-5);
    EXPECT_NEAR(field->getBrightness(), 30.0f / 60, 1e-5);
    // Inside the disc but left of the box: the dragger where the finger is, the
    // saturation from the box's left edge.
    touches.moved(origin + Vec2(-60, 0));
    expectAt(field->getSlider()->getPosition(), Vec2(-60, 0), "dragger");
    EXPECT_NEAR(field->getSaturation(), 1, 1e-5);
    EXPECT_NEAR(field->getBrightness(), 25.0f / 60, 1e-5);
    // Full saturation at value 25/60: the panel's colour is a dark red.
    EXPECT_EQ(panel->getColor(), Color3B(106, 0, 0));
    // Outside the disc a move is ignored.
    const int before = log.panel;
    touches.moved(origin + Vec2(-110, -100));
    touches.ended(origin + Vec2(-110, -100));
    EXPECT_EQ(log.panel, before);
    // A touch outside the disc and the ring is not claimed at all.
    touches.tap(origin + Vec2(90, 80));
    EXPECT_EQ(log.panel, before);
}

TEST_F(ControlColourPickerTest, DisablingReachesBothChildren)
{
    ControlColourPicker* panel = placed();
    ASSERT_NE(panel, nullptr);
    panel->setEnabled(false);
    EXPECT_FALSE(panel->getHuePicker()->isEnabled());
    EXPECT_FALSE(panel->getcolourPicker()->isEnabled());
    EXPECT_EQ(panel->getHuePicker()->getSlider()->getOpacity(), 128);
    EXPECT_EQ(panel->getcolourPicker()->getSlider()->getOpacity(), 128);
    touches.tap(origin + Vec2(-10, -70));
    touches.tap(origin + Vec2(-10, 0));
    EXPECT_EQ(log.panel, 0);
    EXPECT_EQ(log.hue, 0);
}

TEST_F(ControlColourPickerTest, APanelWithoutItsSheetIsNotMade)
{
    FileUtils::getInstance()->setSearchPaths(searchPaths);
    EXPECT_EQ(ControlColourPicker::create(), nullptr);
    // Pickers without the sheet's frames are not made either.
    Node* target = Node::create();
    EXPECT_EQ(ControlHuePicker::create(target, Vec2::ZERO), nullptr);
    EXPECT_EQ(ControlSaturationBrightnessPicker::create(target, Vec2::ZERO), nullptr);
}

} // namespace
