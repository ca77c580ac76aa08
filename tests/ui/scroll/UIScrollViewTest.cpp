// The scroll view driven by timed touches and the 1/60 s frame stepper: drags
// stopped at the limits, the pull past an edge and its 0.2 s spring-back, the
// inertial glide (its speed cap and deceleration, none after a short tap), the
// child's 5-point hold, scroll-to over a time (linear and slowing down, exact
// landing in both directions, zero and negative times), jumps, the inner size
// compensation, clipping read back in pixels, cloning and the object factory.

#include "kite/base/ObjectFactory.h"
#include "kite/ui/scroll/UIScrollView.h"
#include "tests/ui/UITestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace kite;
using namespace kite::ui;

namespace {

typedef ui::ScrollView::EventType ScrollEvent;

// The view: 200 x 200 points with its bottom-left corner at (28, 28).
const Vec2 kScrollOrigin(28, 28);
const float kScrollSide = 200;
const Vec2 kScrollCentre(128, 128);

// Sizes compared and printed as pairs.
std::pair<float, float> scrollExtent(const Size& size)
{
    return {size.width, size.height};
}

class ScrollViewTest : public test::UITestFixture
{
protected:
    // A square view over content of the given size, logging its events.
    ui::ScrollView* placed(float innerWidth, float innerHeight, ui::ScrollView::Direction direction,
                           float side = kScrollSide)
    {
        ui::ScrollView* view = ui::ScrollView::create();
        view->setContentSize(Size(side, side));
        view->setPosition(kScrollOrigin);
        view->setDirection(direction);
        view->setInnerContainerSize(Size(innerWidth, innerHeight));
        view->addEventListener([this](Ref*, ScrollEvent event) { events.push_back(event); });
        scene->addChild(view);
        frame();
        events.clear();
        return view;
    }

    ui::ScrollView* vertical(float innerHeight) { return placed(kScrollSide, innerHeight, ui::ScrollView::Direction::VERTICAL); }

    static Vec2 innerPosition(ui::ScrollView* view) { return view->getInnerContainer()->getPosition(); }

    // A drag from the centre by the offsets, one move a frame.
    void drag(const std::vector<Vec2>& offsets, bool release = true)
    {
        touches.began(kScrollCentre);
        for (const Vec2& offset : offsets) {
            frame();
            touches.moved(kScrollCentre + offset);
        }
        if (release)
            touches.ended(kScrollCentre + (offsets.empty() ? Vec2::ZERO : offsets.back()));
    }

    // Frames until the predicate holds, at most `limit`; the count, or -1.
    int framesUntil(const std::function<bool()>& done, int limit = 240)
    {
        for (int count = 1; count <= limit; ++count) {
            frame();
            if (done())
                return count;
        }
        return -1;
    }

    int count(ScrollEvent event) const
    {
        int n = 0;
        for (ScrollEvent e : events)
            n += e == event ? 1 : 0;
        return n;
    }

    std::vector<ScrollEvent> events;
};

TEST_F(ScrollViewTest, ContentNoLargerThanTheViewDoesNotMove)
{
    ui::ScrollView* view = vertical(100);
    ASSERT_EQ(view->getInnerContainerSize().height, kScrollSide);

    // Dragging up stops at the bottom limit, dragging down at the top one.
    touches.began(kScrollCentre);
    touches.moved(kScrollCentre + Vec2(0, 20));
    EXPECT_EQ(events, (std::vector<ScrollEvent> {ScrollEvent::SCROLLING, ScrollEvent::SCROLL_TO_BOTTOM}));
    events.clear();
    touches.moved(kScrollCentre + Vec2(0, -20));
    EXPECT_EQ(events, (std::vector<ScrollEvent> {ScrollEvent::SCROLLING, ScrollEvent::SCROLL_TO_TOP}));
    touches.ended(kScrollCentre + Vec2(0, -20));
    frames(10);
    EXPECT_EQ(innerPosition(view), Vec2::ZERO);
}

TEST_F(ScrollViewTest, BouncePullsATopEdgeToTwoThirdsAndSpringsBackInAFifthOfASecond)
{
    ui::ScrollView* view = vertical(400);
    view->setBounceEnabled(true);
    view->setInertiaScrollEnabled(false);
    Layout* inner = view->getInnerContainer();
    ASSERT_FLOAT_EQ(inner->getTopBoundary(), kScrollSide);

    // The finger goes down 150 points; the top edge stops at 2/3 of the view.
    drag({Vec2(0, -50), Vec2(0, -100), Vec2(0, -150)}, false);
    const float twoThirds = kScrollSide - kScrollSide / 3.0f;
    EXPECT_FLOAT_EQ(inner->getTopBoundary(), twoThirds);
    events.clear();

    touches.ended(kScrollCentre + Vec2(0, -150));
    EXPECT_EQ(events, (std::vector<ScrollEvent> {ScrollEvent::SCROLL_TO_TOP}));
    const int springFrames = framesUntil([this] { return count(ScrollEvent::BOUNCE_TOP) > 0; });
    // 0.2 s at constant speed: 12 frames, the last rounding may take one more.
    EXPECT_GE(springFrames, 12);
    EXPECT_LE(springFrames, 13);
    EXPECT_FLOAT_EQ(inner->getTopBoundary(), kScrollSide);
    EXPECT_EQ(count(ScrollEvent::BOUNCE_TOP), 1);
    frames(5);
    EXPECT_FLOAT_EQ(inner->getTopBoundary(), kScrollSide);
}

TEST_F(ScrollViewTest, AFlingGlidesAtMostAThousandPointsASecondAndSlowsByAThousand)
{
    ui::ScrollView* view = vertical(4000);
    const float start = innerPosition(view).y;

    // 90 points up in 3 frames (1800 points a second) is capped at 1000.
    drag({Vec2(0, 30), Vec2(0, 60), Vec2(0, 90)});
    const float released = innerPosition(view).y;
    EXPECT_FLOAT_EQ(released - start, 90);

    // Travelled after t seconds: 1000 t - 500 t^2.
    frames(30);
    EXPECT_NEAR(innerPosition(view).y - released, 1000 * 0.5 - 500 * 0.25, 0.5);
    frames(40);
    EXPECT_NEAR(innerPosition(view).y - released, 500, 1.0);
    const float rest = innerPosition(view).y;
    frames(10);
    EXPECT_EQ(innerPosition(view).y, rest);

    // The same in slow motion: 30 points in 6 frames glides at 300 points a
    // second for 0.3 s, 45 points.
    drag({Vec2(0, 5), Vec2(0, 10), Vec2(0, 15), Vec2(0, 20), Vec2(0, 25), Vec2(0, 30)});
    const float slow = innerPosition(view).y;
    frames(60);
    EXPECT_NEAR(innerPosition(view).y - slow, 45, 1.0);
}

TEST_F(ScrollViewTest, AFlingPastAnEdgeStopsAThirdBeyondItAndSpringsBack)
{
    ui::ScrollView* view = vertical(400);
    view->setBounceEnabled(true);
    Layout* inner = view->getInnerContainer();
    // Fast upwards: the glide would carry the bottom edge far above the view.
    drag({Vec2(0, 30), Vec2(0, 60), Vec2(0, 90)});
    const int glide = framesUntil([&] { return count(ScrollEvent::SCROLL_TO_BOTTOM) > 0; });
    ASSERT_GT(glide, 0);
    // The glide stopped at a third above the view's bottom, and the spring
    // back took its first twelfth in the same frame.
    EXPECT_NEAR(inner->getBottomBoundary(), kScrollSide / 3.0f * 11 / 12, 1e-3);
    const int spring = framesUntil([this] { return count(ScrollEvent::BOUNCE_BOTTOM) > 0; });
    EXPECT_GE(spring, 11);
    EXPECT_LE(spring, 12);
    EXPECT_FLOAT_EQ(inner->getBottomBoundary(), 0);
}

TEST_F(ScrollViewTest, ATapWithoutAFrameDownOrInertiaOffStartsNoGlide)
{
    ui::ScrollView* view = vertical(4000);
    // Down and up within one frame: no time down, no glide.
    drag({}, false);
    touches.moved(kScrollCentre + Vec2(0, 40));
    touches.ended(kScrollCentre + Vec2(0, 40));
    const float released = innerPosition(view).y;
    frames(20);
    EXPECT_EQ(innerPosition(view).y, released);

    view->setInertiaScrollEnabled(false);
    drag({Vec2(0, 30), Vec2(0, 60)});
    const float dragged = innerPosition(view).y;
    frames(20);
    EXPECT_EQ(innerPosition(view).y, dragged);
}

TEST_F(ScrollViewTest, AChildKeepsItsTouchForFivePointsThenTheViewScrolls)
{
    ui::ScrollView* view = vertical(400);
    auto* child = Widget::create();
    child->setTouchEnabled(true);
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(200, 400));
    child->setAnchorPoint(Vec2::ZERO);
    view->addChild(child);
    int childEnded = 0;
    child->addClickEventListener([&](Ref*) { ++childEnded; });
    frame();
    const float start = innerPosition(view).y;

    touches.began(kScrollCentre);
    ASSERT_TRUE(child->isHighlighted());
    touches.moved(kScrollCentre + Vec2(3, 4));
    EXPECT_TRUE(child->isHighlighted());
    EXPECT_EQ(innerPosition(view).y, start);
    EXPECT_TRUE(events.empty());

    // Past five points: the highlight goes off and the step from the last
    // point (2 points up) scrolls.
    touches.moved(kScrollCentre + Vec2(3, 6));
    EXPECT_FALSE(child->isHighlighted());
    EXPECT_NEAR(innerPosition(view).y, start + 2, 1e-3);
    touches.ended(kScrollCentre + Vec2(3, 6));
    EXPECT_EQ(childEnded, 0);

    // A tap is the child's.
    touches.tap(kScrollCentre);
    EXPECT_EQ(childEnded, 1);
}

struct ScrollToCase
{
    const char* name;
    ui::ScrollView::Direction direction;
    std::function<void(ui::ScrollView*)> act;
    Vec2 destination;
};

TEST_F(ScrollViewTest, ScrollToLandsOnItsDestinationInItsTime)
{
    typedef ui::ScrollView::Direction D;
    // Content 600 x 600 in a 200 x 200 view starts at (0, -400).
    const ScrollToCase cases[] = {
        {"bottom", D::VERTICAL, [](ui::ScrollView* v) { v->scrollToBottom(0.5f, false); }, Vec2(0, 0)},
        {"right", D::HORIZONTAL, [](ui::ScrollView* v) { v->scrollToRight(0.5f, false); }, Vec2(-400, -400)},
        {"bottom right", D::BOTH, [](ui::ScrollView* v) { v->scrollToBottomRight(0.5f, false); }, Vec2(-400, 0)},
        {"percent vertical 100", D::VERTICAL, [](ui::ScrollView* v) { v->scrollToPercentVertical(100, 0.5f, false); },
         Vec2(0, 0)},
        {"percent vertical 25", D::VERTICAL, [](ui::ScrollView* v) { v->scrollToPercentVertical(25, 0.5f, false); },
         Vec2(0, -300)},
        {"percent horizontal 100", D::HORIZONTAL,
         [](ui::ScrollView* v) { v->scrollToPercentHorizontal(100, 0.5f, false); }, Vec2(-400, -400)},
        {"percent both", D::BOTH,
         [](ui::ScrollView* v) { v->scrollToPercentBothDirection(Vec2(50, 50), 0.5f, false); }, Vec2(-200, -200)},
    };
    for (const ScrollToCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScrollView* view = placed(600, 600, c.direction);
        ASSERT_EQ(innerPosition(view), Vec2(0, -400));
        c.act(view);
        // Linear: half way after half the time.
        frames(15);
        const Vec2 half = innerPosition(view);
        EXPECT_NEAR(half.x, c.destination.x / 2, 1.0f);
        EXPECT_NEAR(half.y, (c.destination.y - 400) / 2, 1.0f);
        frames(16);
        EXPECT_EQ(innerPosition(view), c.destination);
        frames(5);
        EXPECT_EQ(innerPosition(view), c.destination);
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, AttenuatedScrollToSlowsDownToItsDestination)
{
    ui::ScrollView* view = vertical(600);
    view->scrollToBottom(1.0f, true);
    // Travelled after t of T seconds: D (1 - (1 - t/T)^2).
    frames(30);
    EXPECT_NEAR(innerPosition(view).y, -400 + 400 * 0.75f, 0.5f);
    frames(40);
    EXPECT_NEAR(innerPosition(view).y, 0, 1.0f);
}

// Slowing down or not, a scroll-to ends on its destination when its time is
// up, with the event of the edge it reaches; content 300 x 300 in a 100 x 100
// view, from (0, -200) or from the bottom.
TEST_F(ScrollViewTest, AnAttenuatedScrollToEndsOnItsDestinationWithItsEvent)
{
    typedef ui::ScrollView::Direction D;
    const struct
    {
        const char* name;
        D direction;
        bool fromBottom;
        std::function<void(ui::ScrollView*, float, bool)> act;
        float time;
        Vec2 destination;
        int edgeEvent; // -1: none
    } cases[] = {
        {"bottom 0.5 s", D::VERTICAL, false, [](ui::ScrollView* v, float t, bool a) { v->scrollToBottom(t, a); }, 0.5f,
         Vec2(0, 0), static_cast<int>(ScrollEvent::SCROLL_TO_BOTTOM)},
        {"bottom 0.7 s", D::VERTICAL, false, [](ui::ScrollView* v, float t, bool a) { v->scrollToBottom(t, a); }, 0.7f,
         Vec2(0, 0), static_cast<int>(ScrollEvent::SCROLL_TO_BOTTOM)},
        {"bottom 1 s", D::VERTICAL, false, [](ui::ScrollView* v, float t, bool a) { v->scrollToBottom(t, a); }, 1.0f,
         Vec2(0, 0), static_cast<int>(ScrollEvent::SCROLL_TO_BOTTOM)},
        {"top 0.3 s", D::VERTICAL, true, [](ui::ScrollView* v, float t, bool a) { v->scrollToTop(t, a); }, 0.3f,
         Vec2(0, -200), static_cast<int>(ScrollEvent::SCROLL_TO_TOP)},
        {"right 0.7 s", D::HORIZONTAL, false, [](ui::ScrollView* v, float t, bool a) { v->scrollToRight(t, a); }, 0.7f,
         Vec2(-200, -200), static_cast<int>(ScrollEvent::SCROLL_TO_RIGHT)},
        {"half way 0.5 s", D::VERTICAL, false,
         [](ui::ScrollView* v, float t, bool a) { v->scrollToPercentVertical(50, t, a); }, 0.5f, Vec2(0, -100), -1},
    };
    for (const auto& c : cases) {
        for (bool attenuated : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (attenuated ? ", attenuated" : ""));
            ui::ScrollView* view = placed(300, 300, c.direction, 100);
            if (c.fromBottom)
                view->jumpToBottom();
            events.clear();
            c.act(view, c.time, attenuated);
            // The frames of its time and one more: there, and still.
            frames(static_cast<int>(std::lround(c.time * 60)) + 1);
            EXPECT_EQ(innerPosition(view), c.destination)
                << innerPosition(view).x << ", " << innerPosition(view).y;
            frames(5);
            EXPECT_EQ(innerPosition(view), c.destination);
            for (ScrollEvent edge : {ScrollEvent::SCROLL_TO_TOP, ScrollEvent::SCROLL_TO_BOTTOM,
                                     ScrollEvent::SCROLL_TO_LEFT, ScrollEvent::SCROLL_TO_RIGHT})
                EXPECT_EQ(count(edge), static_cast<int>(edge) == c.edgeEvent ? 1 : 0) << static_cast<int>(edge);
            view->removeFromParent();
        }
    }
}

TEST_F(ScrollViewTest, ScrollToWithNoTimeJumpsAndStopsAGlide)
{
    ui::ScrollView* view = vertical(600);
    for (float time : {0.0f, -1.0f, NAN}) {
        SCOPED_TRACE(time);
        view->jumpToTop();
        view->scrollToBottom(2.0f, false);
        frames(3);
        view->scrollToPercentVertical(50, time, true);
        EXPECT_EQ(innerPosition(view), Vec2(0, -200));
        frames(5);
        EXPECT_EQ(innerPosition(view), Vec2(0, -200));
    }
}

TEST_F(ScrollViewTest, CornerAndBothAxisOperationsNeedTheBothDirection)
{
    ui::ScrollView* view = placed(600, 600, ui::ScrollView::Direction::VERTICAL);
    view->jumpToBottomRight();
    view->jumpToPercentBothDirection(Vec2(100, 100));
    view->scrollToBottomLeft(0.1f, false);
    view->scrollToTopRight(0.1f, false);
    frames(10);
    EXPECT_EQ(innerPosition(view), Vec2(0, -400));

    // Edge operations work in any direction; jumps send no event.
    view->jumpToBottom();
    EXPECT_EQ(innerPosition(view), Vec2(0, 0));
    view->jumpToPercentVertical(0);
    EXPECT_EQ(innerPosition(view), Vec2(0, -400));
    EXPECT_TRUE(events.empty());

    view->setDirection(ui::ScrollView::Direction::BOTH);
    view->jumpToBottomRight();
    EXPECT_EQ(innerPosition(view), Vec2(-400, 0));
    view->jumpToPercentBothDirection(Vec2(0, 0));
    EXPECT_EQ(innerPosition(view), Vec2(0, -400));
    view->jumpToPercentHorizontal(100);
    EXPECT_EQ(innerPosition(view), Vec2(-400, -400));
}

TEST_F(ScrollViewTest, GrowingTheContentKeepsItsTopEdge)
{
    ui::ScrollView* view = vertical(400);
    view->jumpToPercentVertical(50);
    const float top = view->getInnerContainer()->getTopBoundary();
    view->setInnerContainerSize(Size(kScrollSide, 700));
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopBoundary(), top);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), ScrollEvent::SCROLLING);

    // Shrinking below the view stops at the view, no gap at either edge.
    view->setInnerContainerSize(Size(50, 50));
    EXPECT_EQ(scrollExtent(view->getInnerContainerSize()), scrollExtent(Size(kScrollSide, kScrollSide)));
    EXPECT_EQ(innerPosition(view), Vec2::ZERO);
}

TEST_F(ScrollViewTest, ContentIsClippedToTheViewAndMovesWithTheScroll)
{
    ui::ScrollView* view = vertical(400);
    // A red lower half and a green upper half of the content.
    for (int band = 0; band < 2; ++band) {
        Layout* layout = Layout::create();
        layout->setContentSize(Size(kScrollSide, 200));
        layout->setPosition(Vec2(0, 200.0f * band));
        layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        layout->setBackGroundColor(band == 0 ? Color3B::RED : Color3B::GREEN);
        view->addChild(layout);
    }
    EXPECT_EQ(view->getChildrenCount(), 2);
    EXPECT_EQ(view->getInnerContainer()->getChildrenCount(), 2);
    frame();
    const auto centre = pixelAt(kScrollCentre);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[0], 0);
    // The red half hangs below the view, clipped away.
    EXPECT_EQ(pixelAt(Vec2(128, 10))[0], 0);

    view->jumpToBottom();
    frame();
    EXPECT_EQ(pixelAt(kScrollCentre)[0], 255);
    EXPECT_EQ(pixelAt(Vec2(128, 240))[1], 0);
}

TEST_F(ScrollViewTest, ClonesCarryTheSettingsAndTheContent)
{
    ui::ScrollView* view = placed(300, 500, ui::ScrollView::Direction::BOTH);
    view->setBounceEnabled(true);
    view->setInertiaScrollEnabled(false);
    view->setLayoutType(Layout::Type::VERTICAL);
    view->addChild(Widget::create());

    auto* copy = dynamic_cast<ui::ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), ui::ScrollView::Direction::BOTH);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FALSE(copy->isInertiaScrollEnabled());
    EXPECT_EQ(scrollExtent(copy->getInnerContainerSize()), scrollExtent(Size(300, 500)));
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getDescription(), "ScrollView");

    EXPECT_NE(dynamic_cast<ui::ScrollView*>(ObjectFactory::getInstance()->createObject("ScrollView")), nullptr);
}

} // namespace
