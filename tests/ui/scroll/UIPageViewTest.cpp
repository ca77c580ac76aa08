// The page view driven by touches and the 1/60 s frame stepper: a release
// past half the width (or a threshold of the caller's) turns the page over
// 0.2 s, one short of it snaps back, both ending with one turning event;
// drags stop at the first and last pages; a tap snaps in one frame; pages
// added, inserted and removed keep the current index in range; a child keeps
// its touch for 5 points in x; the shown page read back in pixels; cloning.

#include "kite/base/ObjectFactory.h"
#include "kite/ui/scroll/UIPageView.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

using namespace kite;
using namespace kite::ui;

namespace {

const Vec2 kPagerOrigin(28, 28);
const float kPagerSide = 200;
// Where drags start: right of the pager's centre, clear of its edges.
const Vec2 kPagerGrip(180, 128);

const Color3B kPageColours[] = {Color3B::RED, Color3B::GREEN, Color3B::BLUE};

// Sizes compared and printed as pairs.
std::pair<float, float> pagerExtent(const Size& size)
{
    return {size.width, size.height};
}

class PageViewTest : public test::UITestFixture
{
protected:
    // A 200 x 200 pager of `count` coloured pages showing page `current`.
    PageView* placed(int count, long current = 0)
    {
        PageView* pager = PageView::create();
        pager->setContentSize(Size(kPagerSide, kPagerSide));
        pager->setPosition(kPagerOrigin);
        for (int i = 0; i < count; ++i) {
            Layout* page = Layout::create();
            page->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
            page->setBackGroundColor(kPageColours[i % 3]);
            pager->addPage(page);
        }
        pager->addEventListener([this](Ref*, PageView::EventType) { ++turns; });
        scene->addChild(pager);
        frame();
        if (current > 0) {
            pager->scrollToPage(current);
            frames(20);
        }
        turns = 0;
        return pager;
    }

    // The finger moves by `dx` in one step from the grip and lifts.
    void drag(float dx, float dy = 0)
    {
        touches.began(kPagerGrip);
        touches.moved(kPagerGrip + Vec2(dx, dy));
        touches.ended(kPagerGrip + Vec2(dx, dy));
    }

    // Frames until a turning event, at most 60; the count, or -1.
    int framesUntilTurn()
    {
        const int before = turns;
        for (int count = 1; count <= 60; ++count) {
            frame();
            if (turns > before)
                return count;
        }
        return -1;
    }

    int turns = 0;
};

struct PagerReleaseCase
{
    float dx;
    long page;
};

TEST_F(PageViewTest, AReleasePastHalfTheWidthTurnsThePageInAFifthOfASecond)
{
    const PagerReleaseCase cases[] = {{-110, 2}, {-90, 1}, {110, 0}, {90, 1}};
    for (const PagerReleaseCase& c : cases) {
        SCOPED_TRACE(c.dx);
        PageView* pager = placed(3, 1);
        drag(c.dx);
        EXPECT_FLOAT_EQ(pager->getPage(1)->getPositionX(), c.dx);
        const int snap = framesUntilTurn();
        EXPECT_GE(snap, 12);
        EXPECT_LE(snap, 13);
        EXPECT_EQ(pager->getCurPageIndex(), c.page);
        EXPECT_NEAR(pager->getPage(c.page)->getPositionX(), 0, 1e-3);
        EXPECT_NEAR(pager->getPage(0)->getPositionX(), -kPagerSide * c.page, 1e-3);
        frames(5);
        EXPECT_EQ(turns, 1);
        pager->removeFromParent();
    }
}

TEST_F(PageViewTest, TheFirstAndLastPagesStopAtThePagersEdges)
{
    PageView* pager = placed(3);
    drag(60);
    EXPECT_EQ(pager->getPage(0)->getPositionX(), 0);
    // The blocked drag releases at x = 0: a snap of no distance, one frame.
    EXPECT_EQ(framesUntilTurn(), 1);

    pager->scrollToPage(2);
    frames(20);
    drag(-60);
    EXPECT_NEAR(pager->getPage(2)->getRightBoundary(), kPagerSide, 1e-3);
    EXPECT_EQ(pager->getCurPageIndex(), 2);

    // A tap snaps back in the next frame.
    frames(20);
    turns = 0;
    touches.tap(kPagerGrip);
    EXPECT_EQ(framesUntilTurn(), 1);
    EXPECT_EQ(turns, 1);
}

TEST_F(PageViewTest, ACustomThresholdTurnsEarlierUntilItIsSwitchedOff)
{
    PageView* pager = placed(3);
    pager->setCustomScrollThreshold(50);
    EXPECT_TRUE(pager->isUsingCustomScrollThreshold());
    drag(-60);
    frames(20);
    EXPECT_EQ(pager->getCurPageIndex(), 1);

    pager->setUsingCustomScrollThreshold(false);
    drag(-60);
    frames(20);
    EXPECT_EQ(pager->getCurPageIndex(), 1);
    EXPECT_FLOAT_EQ(pager->getCustomScrollThreshold(), kPagerSide / 2);
}

TEST_F(PageViewTest, PagesComeAndGoWithTheCurrentIndexKeptInRange)
{
    PageView* pager = placed(2);
    Widget* far = Widget::create();
    pager->addWidgetToPage(far, 5, true);
    ASSERT_EQ(pager->getPages().size(), 3);
    EXPECT_EQ(far->getParent(), pager->getPage(2));
    EXPECT_EQ(pagerExtent(pager->getPage(2)->getContentSize()), pagerExtent(Size(kPagerSide, kPagerSide)));

    Widget* ignored = Widget::create();
    pager->addWidgetToPage(ignored, 5, false);
    pager->addWidgetToPage(ignored, -1, true);
    pager->addWidgetToPage(nullptr, 0, true);
    EXPECT_EQ(ignored->getParent(), nullptr);
    pager->addWidgetToPage(ignored, 0, false);
    EXPECT_EQ(ignored->getParent(), pager->getPage(0));

    // Inserting: a negative index, a null page, a page held twice and a
    // layout in another tree change nothing.
    Layout* front = Layout::create();
    pager->insertPage(front, -1);
    pager->insertPage(nullptr, 0);
    pager->addPage(pager->getPage(1));
    Layout* elsewhere = Layout::create();
    scene->addChild(elsewhere);
    pager->addPage(elsewhere);
    EXPECT_EQ(pager->getPages().size(), 3);
    pager->insertPage(front, 0);
    ASSERT_EQ(pager->getPages().size(), 4);
    EXPECT_EQ(pager->getPage(0), front);
    EXPECT_EQ(pager->getPage(9), nullptr);

    pager->scrollToPage(3);
    frames(20);
    EXPECT_EQ(pager->getCurPageIndex(), 3);
    pager->removePageAtIndex(3);
    pager->removePageAtIndex(7);
    pager->removePage(nullptr);
    EXPECT_EQ(pager->getCurPageIndex(), 3);
    frame();
    EXPECT_EQ(pager->getCurPageIndex(), 2);
    EXPECT_EQ(pager->getPage(2)->getPositionX(), 0);

    pager->removeAllPages();
    frame();
    EXPECT_EQ(pager->getPages().size(), 0);
    EXPECT_EQ(pager->getCurPageIndex(), 0);
    // Nothing to drag or release.
    turns = 0;
    drag(-120);
    frames(3);
    EXPECT_EQ(turns, 0);
}

TEST_F(PageViewTest, AChildKeepsItsTouchForFivePointsAcross)
{
    PageView* pager = placed(3, 1);
    Widget* child = Widget::create();
    child->setTouchEnabled(true);
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(100, 100));
    child->setPosition(kPagerGrip - kPagerOrigin);
    pager->getPage(1)->addChild(child);
    frame();

    touches.began(kPagerGrip);
    ASSERT_TRUE(child->isHighlighted());
    touches.moved(kPagerGrip + Vec2(-4, 40));
    EXPECT_TRUE(child->isHighlighted());
    EXPECT_EQ(pager->getPage(1)->getPositionX(), 0);

    touches.moved(kPagerGrip + Vec2(-7, 40));
    EXPECT_FALSE(child->isHighlighted());
    EXPECT_NEAR(pager->getPage(1)->getPositionX(), -3, 1e-3);
    touches.ended(kPagerGrip + Vec2(-7, 40));
    EXPECT_GE(framesUntilTurn(), 1);
    EXPECT_EQ(pager->getCurPageIndex(), 1);
    EXPECT_NEAR(pager->getPage(1)->getPositionX(), 0, 1e-3);
}

TEST_F(PageViewTest, TheCurrentPageFillsThePagerOnScreen)
{
    PageView* pager = placed(3);
    const Vec2 centre(128, 128);
    EXPECT_EQ(pixelAt(centre)[0], 255);
    drag(-120);
    frames(20);
    EXPECT_EQ(pixelAt(centre)[1], 255);
    EXPECT_EQ(pixelAt(centre)[0], 0);
    // The pages beside it are clipped away.
    EXPECT_EQ(pixelAt(Vec2(240, 128))[2], 0);
    EXPECT_EQ(pixelAt(Vec2(10, 128))[0], 0);

    auto* copy = dynamic_cast<PageView*>(pager->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPages().size(), 3);
    EXPECT_EQ(copy->getDescription(), "PageView");
    EXPECT_NE(dynamic_cast<PageView*>(ObjectFactory::getInstance()->createObject("PageView")), nullptr);
}

} // namespace
