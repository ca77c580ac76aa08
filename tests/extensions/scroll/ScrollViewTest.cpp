// The extension scroll view driven by injected touches and frames at 1/60 s:
// the start distance of a drag, the rubber band past the bounds, the glide
// (x 0.95 a frame) and the settling, clamping without bounce, alignment of a
// small content, zoom limits and a pinch, a third finger, and the scissor
// clipping read back in pixels.

#include "kite/2d/Layer.h"
#include "kite/extensions/scroll/ScrollView.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kite;
using namespace kite::extension;

namespace {

class ScrollViewTestDelegate : public ScrollViewDelegate
{
public:
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }

    int scrolls = 0;
    int zooms = 0;
};

// A 100 x 100 view at (50, 50) onto a 100 x 400 content: offsets y run from
// -300 to 0.
class ExtensionScrollViewTest : public test::UITestFixture
{
protected:
    void SetUp() override
    {
        UITestFixture::SetUp();
        if (HasFatalFailure())
            return;
        view = ScrollView::create(Size(100, 100), nullptr);
        ASSERT_NE(view, nullptr);
        view->setPosition(Vec2(50, 50));
        view->setDirection(ScrollView::Direction::VERTICAL);
        view->setContentSize(Size(100, 400));
        view->setDelegate(&delegate);
        scene->addChild(view);
    }

    float offsetY() { return view->getContentOffset().y; }

    ScrollView* view = nullptr;
    ScrollViewTestDelegate delegate;
};

TEST_F(ExtensionScrollViewTest, ADragStartsPastSevenHundredthsOfAnInchAndThenFollowsTheFinger)
{
    EXPECT_EQ(view->getContentSize().height, 400);
    EXPECT_EQ(view->getViewSize().height, 100);
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -300));
    touches.began(Vec2(100, 100));
    EXPECT_TRUE(view->isDragging());
    // 5 points at 163 dots an inch is below 7/160 inch.
    touches.moved(Vec2(100, 95));
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_EQ(offsetY(), 0);
    // 8 points in all crosses it: the drag is armed, nothing moves yet.
    touches.moved(Vec2(100, 92));
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_EQ(offsetY(), 0);
    touches.moved(Vec2(100, 82));
    EXPECT_NEAR(offsetY(), -10, 1e-3);
    touches.moved(Vec2(130, 72));
    EXPECT_EQ(view->getContentOffset().x, 0) << "a vertical view moves on y only";
    EXPECT_NEAR(offsetY(), -20, 1e-3);
    touches.ended(Vec2(130, 72));
    EXPECT_FALSE(view->isDragging());
    EXPECT_GT(delegate.scrolls, 0);
}

TEST_F(ExtensionScrollViewTest, PastItsBoundsTheContentMovesAtAThirdOfTheFinger)
{
    touches.began(Vec2(100, 100));
    touches.moved(Vec2(100, 110));
    touches.moved(Vec2(100, 120));
    EXPECT_NEAR(offsetY(), 10, 1e-3) << "the move that leaves the bounds is whole";
    touches.moved(Vec2(100, 130));
    EXPECT_NEAR(offsetY(), 13.5f, 1e-3);
    touches.moved(Vec2(100, 110));
    EXPECT_NEAR(offsetY(), 6.5f, 1e-3);
    touches.cancelled(Vec2(100, 110));
}

TEST_F(ExtensionScrollViewTest, ReleasingGlidesByNineteenTwentiethsAFrameAndSettles)
{
    touches.began(Vec2(100, 140));
    touches.moved(Vec2(100, 130));
    touches.moved(Vec2(100, 120));
    touches.moved(Vec2(100, 110));
    ASSERT_NEAR(offsetY(), -20, 1e-3);
    touches.ended(Vec2(100, 110));
    std::vector<float> steps;
    float last = offsetY();
    // The glide's timer starts with the next frame.
    for (int i = 0; i < 8 && steps.size() < 6; ++i) {
        frame();
        if (!steps.empty() || offsetY() != last)
            steps.push_back(offsetY() - last);
        last = offsetY();
    }
    ASSERT_EQ(steps.size(), 6u);
    ASSERT_NEAR(steps[0], -10, 1e-3);
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i] / steps[i - 1], 0.95f, 1e-4) << i;
    // The glide ends after the step that leaves less than a point; the
    // content is inside its bounds, so nothing settles.
    float previous = offsetY();
    int still = 0;
    for (int i = 0; i < 120 && still < 3; ++i) {
        frame();
        still = offsetY() == previous ? still + 1 : 0;
        previous = offsetY();
    }
    EXPECT_EQ(still, 3);
    EXPECT_NEAR(offsetY(), -20 - 10 * (1 - std::pow(0.95, 45)) / 0.05, 2.0);
}

TEST_F(ExtensionScrollViewTest, ContentPulledPastTheTopSettlesBackInAFifteenthOfASecond)
{
    touches.began(Vec2(100, 100));
    touches.moved(Vec2(100, 110));
    touches.moved(Vec2(100, 112));
    touches.moved(Vec2(100, 113));
    touches.ended(Vec2(100, 113));
    ASSERT_GT(offsetY(), 0);
    // The glide step is a point: it stops at once and settles over 0.15 s.
    frame();
    int settleFrames = 0;
    while (offsetY() != 0 && settleFrames < 60) {
        frame();
        ++settleFrames;
    }
    EXPECT_EQ(offsetY(), 0);
    EXPECT_GE(settleFrames, 8);
    EXPECT_LE(settleFrames, 11);
}

TEST_F(ExtensionScrollViewTest, WithoutBounceOffsetsAreClampedAndSmallContentSettlesTopLeft)
{
    view->setBounceable(false);
    view->setContentOffset(Vec2(20, -500));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -300));
    view->setContentOffset(Vec2(-20, 40));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));

    view->setBounceable(true);
    view->setDirection(ScrollView::Direction::BOTH);
    view->setContentSize(Size(50, 50));
    view->setContentOffset(Vec2(10, 10));
    view->relocateContainer(false);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 50)) << "left-aligned and top-aligned";
}

TEST_F(ExtensionScrollViewTest, ZoomKeepsItsLimitsAndAPinchScales)
{
    delegate.scrolls = 0;
    view->setZoomScale(2);
    EXPECT_EQ(view->getZoomScale(), 1);
    EXPECT_EQ(delegate.zooms, 1);
    EXPECT_GE(delegate.scrolls, 1);

    view->setMinScale(0.5f);
    view->setMaxScale(3);
    touches.began(Vec2(80, 100), 1);
    touches.began(Vec2(120, 100), 2);
    EXPECT_FALSE(view->isDragging());
    touches.moved(Vec2(140, 100), 2);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.5f);
    touches.moved(Vec2(140, 100), 2);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.5f);
    // A third finger is claimed and changes nothing.
    touches.began(Vec2(100, 120), 3);
    touches.moved(Vec2(100, 60), 3);
    touches.moved(Vec2(200, 100), 2);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.5f);
    touches.ended(Vec2(100, 60), 3);
    touches.ended(Vec2(200, 100), 2);
    touches.ended(Vec2(80, 100), 1);
    EXPECT_FALSE(view->isDragging());

    view->setZoomScale(10);
    EXPECT_EQ(view->getZoomScale(), 3);
    view->setZoomScaleInDuration(1, 0.1f);
    frames(10);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
}

TEST_F(ExtensionScrollViewTest, DrawingIsClippedToTheViewRectangle)
{
    LayerColor* fill = LayerColor::create(Color4B(0, 0, 255, 255), 256, 256);
    fill->setPosition(Vec2(-50, -50));
    view->addChild(fill);
    EXPECT_EQ(fill->getParent(), view->getContainer());
    frame();
    const auto blue = [](const std::array<uint8_t, 4>& p) { return p[2] > 200 && p[0] < 40; };
    EXPECT_TRUE(blue(pixelAt(Vec2(51, 51))));
    EXPECT_TRUE(blue(pixelAt(Vec2(149, 149))));
    EXPECT_FALSE(blue(pixelAt(Vec2(48, 100))));
    EXPECT_FALSE(blue(pixelAt(Vec2(100, 152))));
    EXPECT_FALSE(blue(pixelAt(Vec2(200, 200))));

    view->setClippingToBounds(false);
    frame();
    EXPECT_TRUE(blue(pixelAt(Vec2(200, 200))));
}

TEST_F(ExtensionScrollViewTest, ANestedViewIsClippedToBothRectangles)
{
    // The inner view spans world (100, 100) to (200, 200); the outer one ends at 150.
    ScrollView* inner = ScrollView::create(Size(100, 100), nullptr);
    ASSERT_NE(inner, nullptr);
    inner->setPosition(Vec2(50, 50));
    view->addChild(inner);
    inner->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 100, 100));
    frame();
    const auto blue = [](const std::array<uint8_t, 4>& p) { return p[2] > 200 && p[0] < 40 && p[1] < 40; };
    const auto green = [](const std::array<uint8_t, 4>& p) { return p[1] > 200 && p[0] < 40 && p[2] < 40; };
    EXPECT_TRUE(blue(pixelAt(Vec2(125, 125))));
    EXPECT_FALSE(blue(pixelAt(Vec2(175, 175)))) << "outside the outer view";
    EXPECT_FALSE(blue(pixelAt(Vec2(75, 75)))) << "outside the inner view";
    // After the inner view the outer rectangle is in force again.
    LayerColor* later = LayerColor::create(Color4B(0, 255, 0, 255), 256, 256);
    later->setPosition(Vec2(-50, -50));
    view->addChild(later, 1);
    frame();
    EXPECT_TRUE(green(pixelAt(Vec2(75, 75))));
    EXPECT_FALSE(green(pixelAt(Vec2(175, 175))));
}

} // namespace
