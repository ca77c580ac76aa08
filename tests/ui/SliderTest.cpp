// The slider drawn and read back over tests/data/ui/slider-*.png (a blue
// 200 x 8 bar, a green 100 x 4 progress bar, red, yellow and magenta balls;
// see tools/gen_ui_fixtures.py): the value set from code and by dragging
// the ball, the events and their order, the ball's looks, nine-slicing,
// sliders without images or length keeping defined values, and clones.

#include "kite/2d/sprite/Sprite.h"
#include "kite/2d/sprite/SpriteFrameCache.h"
#include "kite/base/ObjectFactory.h"
#include "kite/ui/UIScale9Sprite.h"
#include "kite/ui/UISlider.h"
#include "tests/ui/UIBarTestSupport.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::ui;
using kite::test::uiBarData;
using kite::test::uiBarExtent;
using kite::test::uiBarLetter;

namespace {

// The 200-point bar spans x from 28 to 228, so there is room on either side for the ball to
// overhang its ends and for drags past them.
const Vec2 kSliderOrigin(28, 100);

// Reaches the slider's percent at a point and its bar length.
class SliderProbe : public Slider
{
public:
    // Slider::create would hand back a plain Slider, through which the members exposed below
    // cannot be reached, so the steps are done here by hand. The pool owns the result afterwards:
    // a probe that must outlive it has to be added to a parent.
    static SliderProbe* make()
    {
        auto* probe = new SliderProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    using Slider::_barLength;
    using Slider::_barRenderer;
    using Slider::_progressBarRenderer;
    using Slider::_slidBallNormalRenderer;
    using Slider::_slidBallRenderer;
    using Slider::getPercentWithBallPos;
};

class SliderTest : public kite::test::UITestFixture
{
protected:
    // A slider with all its images, its bottom-left corner at the origin.
    Slider* addSlider()
    {
        // Only the normal ball image is given. BallShowsItsPressedAndDisabledLooks depends on
        // that, since it first checks how a ball without a pressed image looks when touched.
        Slider* slider = Slider::create(uiBarData("slider-bar.png"), uiBarData("slider-ball-normal.png"));
        slider->loadProgressBarTexture(uiBarData("slider-progress.png"));
        slider->setAnchorPoint(Vec2::ZERO);
        slider->setPosition(kSliderOrigin);
        scene->addChild(slider);
        // Draws the initial state only. A test that changes the slider afterwards has to call
        // frame() again before it reads pixels.
        frame();
        return slider;
    }

    // A point along the slider's middle row, x from its left edge.
    static Vec2 along(float x) { return kSliderOrigin + Vec2(x, 4); }

    // Records the percent events, the integer events and the touch events
    // in the order they come.
    void listen(Slider* slider)
    {
        // The percent is read from the sender when the event arrives, so an entry such as "percent
        // 0 50" shows that the value was already updated. Using the sender also keeps the entry
        // right for a clone that carries this listener.
        slider->addEventListener([this](Ref* sender, Slider::EventType type) {
            events.push_back("percent " + std::to_string(static_cast<int>(type)) + " " + std::to_string(static_cast<Slider*>(sender)->getPercent()));
        });
        slider->addKTSEventListener(
            [this](Ref*, int type) { events.push_back("event " + std::to_string(type)); });
        slider->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            events.push_back("touch " + std::to_string(static_cast<int>(type)));
        });
        slider->addClickEventListener([this](Ref*) { events.push_back("click"); });
    }

    // Starts empty because gtest builds a new fixture for each test. Nothing clears it within a
    // test, so a comparison covers everything since listen().
    std::vector<std::string> events;
};

TEST_F(SliderTest, NewSliderTakesTheBarSizeAndStretchesTheProgressBar)
{
    Slider* slider = addSlider();
    EXPECT_EQ("Slider", slider->getDescription());
    EXPECT_EQ(0, slider->getPercent());
    EXPECT_TRUE(slider->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(uiBarExtent(Size(200, 8)), uiBarExtent(slider->getContentSize()));
    // At 0 percent no progress would show. At 100, the points at x 120 and at height 7 lie outside
    // an unscaled 100 x 4 image, so they turn green only if it is stretched on both axes.
    slider->setPercent(100);
    frame();
    // The 100 x 4 progress image covers the whole 200 x 8 bar.
    EXPECT_EQ("GGG", std::string() + uiBarLetter(pixelAt(along(20))) + uiBarLetter(pixelAt(along(120))) + uiBarLetter(pixelAt(kSliderOrigin + Vec2(150, 7))));

    auto* made = dynamic_cast<Slider*>(ObjectFactory::getInstance()->createObject("Slider"));
    ASSERT_NE(nullptr, made);
}

TEST_F(SliderTest, ImagesLoadAsSpriteFrames)
{
    const std::string sheet = uiBarData("slice9-sheet.plist");
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    SliderProbe* slider = SliderProbe::make();
    slider->loadBarTexture("slice9-plain.png", Widget::TextureResType::SPRITE_FRAME);
    slider->loadSlidBallTextureNormal("slice9-trimmed.png", Widget::TextureResType::SPRITE_FRAME);
    EXPECT_EQ(uiBarExtent(Size(46, 28)), uiBarExtent(slider->getContentSize()));
    EXPECT_EQ(uiBarExtent(Size(46, 28)), uiBarExtent(slider->_slidBallNormalRenderer->getContentSize()));
    // A frame the cache does not know leaves the ball empty.
    slider->loadSlidBallTextureNormal("no-such-frame.png", Widget::TextureResType::SPRITE_FRAME);
    EXPECT_EQ(uiBarExtent(Size(0, 0)), uiBarExtent(slider->_slidBallNormalRenderer->getContentSize()));
    // The cache is shared by the whole process, so the sheet is taken out again to keep its frames
    // from later tests. The checks above are EXPECTs, which let the test run on to this line when
    // they fail.
    SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
}

TEST_F(SliderTest, PercentFromCodeMovesTheBallAndCutsTheProgressWithoutEvents)
{
    Slider* slider = addSlider();
    listen(slider);
    const struct
    {
        int given;
        int expected;
    } cases[] = {{30, 30}, {150, 100}, {-5, 0}, {75, 75}};
    for (const auto& c : cases) {
        slider->setPercent(c.given);
        EXPECT_EQ(c.expected, slider->getPercent());
    }
    // The loop left the value at 75. For the pixels below, 30 percent of 200 points puts the
    // ball's centre and the end of the progress at 60.
    slider->setPercent(30);
    frame();
    EXPECT_TRUE(events.empty());
    // Progress green up to 60 points, the bar blue beyond, the ball red at 60.
    EXPECT_EQ('G', uiBarLetter(pixelAt(along(20))));
    EXPECT_EQ('B', uiBarLetter(pixelAt(along(150))));
    EXPECT_EQ('R', uiBarLetter(pixelAt(along(60))));
    // The ball is centred on the middle row at height 4. Height 11 is above the 8-point bar yet
    // still red, and 13 is already empty, so the ball reaches between 7 and 9 points up.
    EXPECT_EQ('R', uiBarLetter(pixelAt(kSliderOrigin + Vec2(60, 11))));
    EXPECT_EQ('K', uiBarLetter(pixelAt(kSliderOrigin + Vec2(60, 13))));
}

TEST_F(SliderTest, DraggingTheBallFollowsTheFingerAndReportsEachStep)
{
    Slider* slider = addSlider();
    listen(slider);
    // At 0 percent the ball's centre is at x 0, so this touch lands on it; the ball is the only
    // part that accepts one.
    touches.began(along(0));
    EXPECT_EQ(0, slider->getPercent());
    touches.moved(along(101)); // 50.5 truncated
    touches.moved(along(101)); // the same value, reported again
    // 260 and -30 lie beyond the ends and are limited to 100 and 0. 199.9 of 200 is 99.95 percent,
    // which truncates to 99.
    touches.moved(along(260));
    touches.moved(along(-30));
    touches.moved(along(199.9f));
    touches.ended(along(199.9f));
    EXPECT_EQ(99, slider->getPercent());
    // The touch event comes before the first percent event, and each percent event before its
    // integer one. Moves add no "touch 1" entry, and the release adds no percent event, only
    // "touch 2" and the click.
    const std::vector<std::string> expected = {
        "touch 0", "percent 0 0", "event 0", "percent 0 50", "event 0", "percent 0 50", "event 0",
        "percent 0 100", "event 0", "percent 0 0", "event 0", "percent 0 99", "event 0", "touch 2", "click"};
    EXPECT_EQ(expected, events);
    frame();
    EXPECT_EQ('R', uiBarLetter(pixelAt(along(198))));
}

TEST_F(SliderTest, TouchOnTheBarOutsideTheBallGoesToTheNodesBelow)
{
    Widget* below = Widget::create();
    below->setTouchEnabled(true);
    below->ignoreContentAdaptWithSize(false);
    below->setContentSize(Size(256, 256));
    below->setAnchorPoint(Vec2::ZERO);
    int belowBegan = 0;
    below->addTouchEventListener([&belowBegan](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::BEGAN)
            ++belowBegan;
    });
    // Added before the slider, so the slider lies on top and is offered each touch first. This
    // widget counts only what the slider lets through.
    scene->addChild(below);
    Slider* slider = addSlider();
    listen(slider);

    // x 120 is on the bar but far from the ball at 0, so the value must not jump there.
    touches.tap(along(120));
    EXPECT_EQ(1, belowBegan);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(0, slider->getPercent());

    // A ball image that cannot be read leaves no area to touch.
    slider->loadSlidBallTextureNormal(uiBarData("no-such-ball.png"));
    // The spot where the ball could be grabbed before. With an empty renderer the touch passes
    // through, and the count rises to 2.
    touches.tap(along(0));
    EXPECT_EQ(2, belowBegan);
    EXPECT_TRUE(events.empty());
}

TEST_F(SliderTest, BallShowsItsPressedAndDisabledLooks)
{
    Slider* slider = addSlider();
    slider->setPercent(50);
    frame();
    const Vec2 ball = along(100);
    EXPECT_EQ('R', uiBarLetter(pixelAt(ball)));

    // Without a pressed image the normal ball grows by the zoom scale.
    touches.began(ball);
    frame();
    EXPECT_EQ('R', uiBarLetter(pixelAt(ball + Vec2(8.5f, 0))));
    touches.ended(ball);
    frame();
    EXPECT_EQ('B', uiBarLetter(pixelAt(ball + Vec2(8.5f, 0))));

    slider->loadSlidBallTextures(uiBarData("slider-ball-normal.png"), uiBarData("slider-ball-pressed.png"),
                                 uiBarData("slider-ball-disabled.png"));
    touches.began(ball);
    frame();
    EXPECT_EQ('Y', uiBarLetter(pixelAt(ball)));
    touches.ended(ball);
    frame();
    EXPECT_EQ('R', uiBarLetter(pixelAt(ball)));

    slider->setBright(false);
    frame();
    EXPECT_EQ('M', uiBarLetter(pixelAt(ball)));
}

TEST_F(SliderTest, NineSlicedProgressIsThePercentOfTheBarLengthWide)
{
    Slider* slider = addSlider();
    slider->setScale9Enabled(true);
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    // Set after nine-slicing is switched on, because that stops the slider from taking its size
    // from the image.
    slider->setContentSize(Size(200, 8));
    slider->setPercent(40);
    frame();
    Node* bar = slider->getVirtualRenderer();
    EXPECT_EQ(uiBarExtent(Size(200, 8)), uiBarExtent(bar->getContentSize()));
    // 40 percent of 200 points ends the progress at 80, where the ball is centred too. 70 and 90
    // are far enough out not to be covered by it.
    EXPECT_EQ('G', uiBarLetter(pixelAt(along(70))));
    EXPECT_EQ('B', uiBarLetter(pixelAt(along(90))));
}

TEST_F(SliderTest, PercentAtAPointIsDefinedForEveryLength)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The limits have to apply before the conversion to int, since 1e30 does not fit one. Without
    // a length, dividing would give infinity for x 5 and not a number for x 0, so the sign of x
    // decides: above zero gives 100, otherwise 0. An x that is not a number keeps the current
    // percent.
    const struct
    {
        float barLength;
        float x;
        int expected;
    } cases[] = {
        {200, 0, 0},
        {200, 101, 50},
        {200, 250, 100},
        {200, -3, 0},
        {200, 1e30f, 100},
        {200, -1e30f, 0},
        {200, inf, 100},
        {200, nan, 7},
        // A bar without length: only its two ends.
        {0, 5, 100},
        {0, 0, 0},
        {0, -5, 0},
        {0, nan, 7},
    };
    SliderProbe* probe = SliderProbe::make();
    // 7 is neither end of the range, so a kept value can be told from a limited one.
    probe->setPercent(7);
    for (const auto& c : cases) {
        probe->_barLength = c.barLength;
        EXPECT_EQ(c.expected, probe->getPercentWithBallPos(Vec2(c.x, 0))) << c.barLength << " " << c.x;
    }
}

TEST_F(SliderTest, SliderWithoutImagesKeepsDefinedScalesAndPositions)
{
    for (bool ignoreSize : {true, false}) {
        SliderProbe* slider = SliderProbe::make();
        slider->ignoreContentAdaptWithSize(ignoreSize);
        slider->setContentSize(Size(120, 10));
        slider->setPercent(60);
        scene->addChild(slider);
        frame();
        // Without images the renderers have no size, and fitting them to 120 x 10 by plain
        // division would give infinite or undefined scales.
        const Node* parts[] = {slider->_barRenderer, slider->_progressBarRenderer, slider->_slidBallRenderer};
        for (const Node* child : parts) {
            EXPECT_TRUE(std::isfinite(child->getScaleX()) && std::isfinite(child->getScaleY())) << ignoreSize;
            EXPECT_TRUE(std::isfinite(child->getPosition().x) && std::isfinite(child->getPosition().y)) << ignoreSize;
        }
        EXPECT_EQ(60, slider->getPercent());
        slider->removeFromParent();
    }
}

TEST_F(SliderTest, CloneKeepsImagesPercentAndListeners)
{
    Slider* slider = addSlider();
    slider->setPercent(30);
    listen(slider);
    auto* copy = dynamic_cast<Slider*>(slider->clone());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(30, copy->getPercent());
    copy->setAnchorPoint(Vec2::ZERO);
    // Placed 50 points higher so the two sliders do not overlap; the copy's middle row is at 54.
    copy->setPosition(kSliderOrigin + Vec2(0, 50));
    scene->addChild(copy);
    frame();
    EXPECT_EQ('G', uiBarLetter(pixelAt(kSliderOrigin + Vec2(20, 54))));
    EXPECT_EQ('R', uiBarLetter(pixelAt(kSliderOrigin + Vec2(60, 54))));
    // One point right of the copy's ball centre at 60. 61 of 200 is 30.5 percent, truncated to 30,
    // so the value stays as cloned.
    touches.began(kSliderOrigin + Vec2(61, 54));
    touches.ended(kSliderOrigin + Vec2(61, 54));
    const auto has = [this](const char* entry) { return std::find(events.begin(), events.end(), entry) != events.end(); };
    // The original slider is not touched, so these entries can only come from listeners the copy
    // took over, which still write to this fixture's list.
    EXPECT_TRUE(has("percent 0 30"));
    EXPECT_TRUE(has("event 0"));
}

} // namespace
