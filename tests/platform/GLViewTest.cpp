// The GL view: resolution policies, viewport and scissor in design points,
// and the mapping of platform touches to the 15 touch slots.

#include "kite/platform/GLView.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/events/Touch.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace kite {
namespace {

// Expected values below are rounded to three decimals, such as 853.333 for 2048 / 2.4, so
// rectangles and sizes are compared within this tolerance instead of exactly.
const float kEps = 1e-3f;

// Checks each component separately, so a failure shows which one is off; what labels the rectangle
// in the message.
void expectRect(const Rect& expected, const Rect& actual, const char* what)
{
    EXPECT_NEAR(expected.origin.x, actual.origin.x, kEps) << what;
    EXPECT_NEAR(expected.origin.y, actual.origin.y, kEps) << what;
    EXPECT_NEAR(expected.size.width, actual.size.width, kEps) << what;
    EXPECT_NEAR(expected.size.height, actual.size.height, kEps) << what;
}

// Every test leaves with a purged Director: the views here change its window size.
class GLViewTest : public GLTestFixture
{
protected:
    // The Director is shared by the whole process, so it is ended, given one main loop pass by
    // hand and the current pool emptied before the base fixture tears down. The unchecked cast
    // requires the shared Director to be a DisplayLinkDirector.
    void TearDown() override
    {
        Director* director = Director::getInstance();
        director->end();
        static_cast<DisplayLinkDirector*>(director)->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }
};

TEST_F(GLViewTest, ResolutionPoliciesFitTheDesignIntoTheFrame)
{
    // One policy and what the view must report under it: scaleX, scaleY and viewPort are in frame
    // pixels, while design and the visible size and origin are in design points.
    struct Case
    {
        ResolutionPolicy policy;
        float scaleX, scaleY;
        Rect viewPort;
        Size design;
        Size visibleSize;
        Vec2 visibleOrigin;
    };
    // The frame's width over the design's, about 2.133; the heights give 1536 / 640 = 2.4. Each
    // uniform policy picks one of these two for both axes.
    const float s = 2048.0f / 960.0f;
    // FILL_CROP takes the larger scale: 960 * 2.4 = 2304 pixels, 256 too wide, so x is -128 and
    // 128 / 2.4 = 53.333 points are hidden on each side. FIT_LETTERBOX takes the smaller: 640 *
    // 2.133 = 1365.333, leaving bars of 85.333. KEEP_HEIGHT needs 2048 / 2.4 = 853.333 points of
    // width but expects the whole number 854, hence 2049.6 pixels and x at -0.8. KEEP_WIDTH gets
    // 1536 / 2.133 = 720 exactly.
    const Case cases[] = {
        {ResolutionPolicy::STRETCH, s, 2.4f, Rect(0, 0, 2048, 1536), Size(960, 640), Size(960, 640), Vec2(0, 0)},
        {ResolutionPolicy::FILL_CROP, 2.4f, 2.4f, Rect(-128, 0, 2304, 1536), Size(960, 640),
         Size(853.333f, 640), Vec2(53.333f, 0)},
        {ResolutionPolicy::FIT_LETTERBOX, s, s, Rect(0, 85.333f, 2048, 1365.333f), Size(960, 640),
         Size(960, 640), Vec2(0, 0)},
        {ResolutionPolicy::KEEP_HEIGHT, 2.4f, 2.4f, Rect(-0.8f, 0, 2049.6f, 1536), Size(854, 640),
         Size(854, 640), Vec2(0, 0)},
        {ResolutionPolicy::KEEP_WIDTH, s, s, Rect(0, 0, 2048, 1536), Size(960, 720), Size(960, 720),
         Vec2(0, 0)},
        {ResolutionPolicy::UNSET, s, 2.4f, Rect(0, 0, 2048, 1536), Size(960, 640), Size(960, 640), Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        // Adds the policy's number to any failure in this pass, since all cases share the same
        // checks.
        SCOPED_TRACE(static_cast<int>(c.policy));
        TestGLView* view = TestGLView::create(2048, 1536, 960, 640, c.policy);
        EXPECT_EQ(c.policy, view->getResolutionPolicy());
        EXPECT_NEAR(c.scaleX, view->getScaleX(), 1e-4f);
        EXPECT_NEAR(c.scaleY, view->getScaleY(), 1e-4f);
        expectRect(c.viewPort, view->getViewPortRect(), "viewport");
        EXPECT_NEAR(c.design.width, view->getDesignResolutionSize().width, kEps);
        EXPECT_NEAR(c.design.height, view->getDesignResolutionSize().height, kEps);
        expectRect(Rect(c.visibleOrigin.x, c.visibleOrigin.y, c.visibleSize.width, c.visibleSize.height),
                   view->getVisibleRect(), "visible rect");
        // The Director lays scenes out in the (recomputed) design size.
        EXPECT_NEAR(c.design.width, Director::getInstance()->getWinSize().width, kEps);
        EXPECT_NEAR(c.design.height, Director::getInstance()->getWinSize().height, kEps);
    }
}

TEST_F(GLViewTest, DesignSizeWaitsForPositiveSizesAndIgnoresZeroSides)
{
    // Kept to show that a design size set before there is a frame leaves the Director's window
    // size alone.
    const Size winBefore = Director::getInstance()->getWinSize();
    // Made with new, so the test owns this reference and gives it up with the release at the end.
    auto* view = new TestGLView();
    // No frame yet: the size and policy are kept, nothing is computed.
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::FIT_LETTERBOX);
    EXPECT_EQ(ResolutionPolicy::FIT_LETTERBOX, view->getResolutionPolicy());
    EXPECT_FLOAT_EQ(960, view->getDesignResolutionSize().width);
    EXPECT_FLOAT_EQ(1.0f, view->getScaleX());
    expectRect(Rect(0, 0, 0, 0), view->getViewPortRect(), "no viewport yet");
    EXPECT_TRUE(winBefore.equals(Director::getInstance()->getWinSize()));

    // setFrameSize resets the design size to the frame and computes nothing.
    view->setFrameSize(400, 300);
    EXPECT_FLOAT_EQ(400, view->getDesignResolutionSize().width);
    EXPECT_FLOAT_EQ(1.0f, view->getScaleX());

    // The scale is the smaller of 400 / 200 = 2 and 300 / 100 = 3. The picture is then 100 * 2 =
    // 200 pixels high, which leaves (300 - 200) / 2 = 50 below it.
    view->setDesignResolutionSize(200, 100, ResolutionPolicy::FIT_LETTERBOX);
    EXPECT_FLOAT_EQ(2.0f, view->getScaleX());
    expectRect(Rect(0, 50, 400, 200), view->getViewPortRect(), "letterbox");

    // A zero side changes nothing, not even the policy.
    view->setDesignResolutionSize(0, 100, ResolutionPolicy::STRETCH);
    view->setDesignResolutionSize(300, 0, ResolutionPolicy::STRETCH);
    EXPECT_EQ(ResolutionPolicy::FIT_LETTERBOX, view->getResolutionPolicy());
    EXPECT_FLOAT_EQ(200, view->getDesignResolutionSize().width);
    EXPECT_FLOAT_EQ(2.0f, view->getScaleX());

    // A negative side is kept but computes nothing.
    view->setDesignResolutionSize(-200, 100, ResolutionPolicy::STRETCH);
    EXPECT_FLOAT_EQ(2.0f, view->getScaleX());
    view->release();
}

TEST_F(GLViewTest, ViewportAndScissorConvertDesignPointsToPixels)
{
    // Scale 2, viewport origin (0, 50).
    TestGLView* view = TestGLView::create(400, 300, 200, 100, ResolutionPolicy::FIT_LETTERBOX);

    // The origin is scaled and offset by the viewport's, the size only scaled, and fractions are
    // dropped: x 10.9 * 2 = 21.8 gives 21, y 20.5 * 2 + 50 = 91, width 61.4 gives 61 and height
    // 80.4 gives 80.
    view->setViewPortInPoints(10.9f, 20.5f, 30.7f, 40.2f);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(21, box[0]);
    EXPECT_EQ(91, box[1]);
    EXPECT_EQ(61, box[2]);
    EXPECT_EQ(80, box[3]);

    view->setScissorInPoints(10.9f, 20.5f, 30.7f, 40.2f);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(21, box[0]);
    EXPECT_EQ(91, box[1]);
    EXPECT_EQ(61, box[2]);
    EXPECT_EQ(80, box[3]);
    // Read back in points: the truncation shows.
    expectRect(Rect(10.5f, 20.5f, 30.5f, 40.0f), view->getScissorRect(), "scissor");

    // Setting the box does not turn the scissor test on. The view must also notice the test being
    // switched by a direct GL call, as done next.
    EXPECT_FALSE(view->isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
    // Box and viewport are state of the GL context, not of the view, so they are put back to the
    // full test surface for whatever draws next.
    glScissor(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
}

// ---------------------------------------------------------------------------
// Touches

struct Delivery
{
    EventTouch::EventCode code;
    std::vector<int> slots;
    std::vector<Vec2> locations;
};

// Drives the view with platform ids and pixels and records what comes out at the far end: the view
// maps them to slots and design points, the dispatcher passes them to the listener, and the
// listener appends one Delivery per event.
class GLViewTouchTest : public GLViewTest
{
protected:
    void SetUp() override
    {
        GLViewTest::SetUp();
        // Frame 400 x 300 showing 200 x 100: scale 2, viewport origin (0, 50).
        view = TestGLView::create(400, 300, 200, 100, ResolutionPolicy::FIT_LETTERBOX);
        // Holds the view until TearDown, which still needs it to cancel touches.
        view->retain();
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        listener = EventListenerTouchAllAtOnce::create();
        // Builds a callback with its event code fixed in it, so four callbacks share one body.
        // They capture the fixture, so the listener must be removed before the fixture goes away.
        auto record = [this](EventTouch::EventCode code) {
            return [this, code](const std::vector<Touch*>& touches, Event*) {
                Delivery d {code, {}, {}};
                for (Touch* t : touches) {
                    d.slots.push_back(t->getID());
                    d.locations.push_back(t->getLocationInView());
                }
                deliveries.push_back(d);
                // Read at each event, so a test can switch it between calls. Every pointer pushed
                // to kept owns one reference, released in TearDown.
                if (keep)
                    for (Touch* t : touches) {
                        t->retain();
                        kept.push_back(t);
                    }
            };
        };
        listener->onTouchesBegan = record(EventTouch::EventCode::BEGAN);
        listener->onTouchesMoved = record(EventTouch::EventCode::MOVED);
        listener->onTouchesEnded = record(EventTouch::EventCode::ENDED);
        listener->onTouchesCancelled = record(EventTouch::EventCode::CANCELLED);
        // The listener is tied to no node, so TearDown removes it by hand.
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    void TearDown() override
    {
        // The touch table is process-wide: lift every finger still down.
        keep = false;
        // The call takes plain arrays, so the set is copied out. Positions do not matter for this
        // cancel, so one array of zeros serves as both x and y.
        std::vector<intptr_t> ids(down.begin(), down.end());
        std::vector<float> zeros(ids.size(), 0.0f);
        if (!ids.empty())
            view->handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), zeros.data(), zeros.data());
        EXPECT_TRUE(view->getAllTouches().empty());
        for (Touch* t : kept)
            t->release();
        // Must come after the cancel, and before the base class purges the Director that owns this
        // dispatcher.
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        view->release();
        GLViewTest::TearDown();
    }

    // Only the number of ids is passed on, so xs and ys need at least as many entries; extra ones
    // are ignored. The ids are noted in down so that TearDown can lift them.
    void begin(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys)
    {
        down.insert(ids.begin(), ids.end());
        view->handleTouchesBegin(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void move(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys)
    {
        view->handleTouchesMove(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    void end(std::vector<intptr_t> ids, std::vector<float> xs, std::vector<float> ys)
    {
        for (intptr_t id : ids)
            down.erase(id);
        view->handleTouchesEnd(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }

    TestGLView* view = nullptr;
    EventListenerTouchAllAtOnce* listener = nullptr;
    std::vector<Delivery> deliveries;
    // Platform ids begun and not yet ended. A test that calls the view directly must keep this in
    // step itself.
    std::set<intptr_t> down;
    bool keep = false;
    std::vector<Touch*> kept;
};

TEST_F(GLViewTouchTest, BeganMapsPixelsToDesignPointsAndStartsWithZeroDelta)
{
    begin({7001, 7002}, {100, 0}, {150, 50});
    ASSERT_EQ(1u, deliveries.size());
    EXPECT_EQ(EventTouch::EventCode::BEGAN, deliveries[0].code);
    EXPECT_EQ((std::vector<int> {0, 1}), deliveries[0].slots);
    // ((px - 0) / 2, (py - 50) / 2)
    EXPECT_TRUE(deliveries[0].locations[0].equals(Vec2(50, 50)));
    EXPECT_TRUE(deliveries[0].locations[1].equals(Vec2(0, 0)));

    // These pointers stay usable through the test because neither touch ends before its last line;
    // the checks after the move read the same objects.
    std::vector<Touch*> touches = view->getAllTouches();
    ASSERT_EQ(2u, touches.size());
    EXPECT_TRUE(touches[0]->getStartLocationInView().equals(Vec2(50, 50)));
    EXPECT_TRUE(touches[0]->getPreviousLocationInView().equals(Vec2(50, 50)));
    EXPECT_TRUE(touches[0]->getDelta().equals(Vec2::ZERO));

    // A move: only known ids, previous location follows.
    move({9999, 7001}, {1, 120}, {1, 170});
    ASSERT_EQ(2u, deliveries.size());
    EXPECT_EQ(EventTouch::EventCode::MOVED, deliveries[1].code);
    EXPECT_EQ((std::vector<int> {0}), deliveries[1].slots);
    EXPECT_TRUE(touches[0]->getLocationInView().equals(Vec2(60, 60)));
    EXPECT_TRUE(touches[0]->getPreviousLocationInView().equals(Vec2(50, 50)));
    EXPECT_TRUE(touches[0]->getStartLocationInView().equals(Vec2(50, 50)));

    // Unknown ids only, or ids already down: nothing is dispatched.
    move({9999}, {1}, {1});
    // Had the repeat been taken, 7002 would have moved to (2.5, 2.5); it stays at (0, 0).
    begin({7001, 7002}, {5, 5}, {55, 55});
    EXPECT_EQ(2u, deliveries.size());
    EXPECT_TRUE(touches[1]->getLocationInView().equals(Vec2(0, 0)));
}

TEST_F(GLViewTouchTest, SixteenthTouchGetsNoSlotAndIsIgnoredUntilItEnds)
{
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    for (int i = 0; i < 16; ++i) {
        ids.push_back(8000 + i);
        xs.push_back(static_cast<float>(2 * i));
        ys.push_back(50);
    }
    // Ids are handed slots in the order given, so 8000 to 8014 get slots 0 to 14 and 8015 finds
    // none. It is left out of the event, which still goes out for the other fifteen.
    begin(ids, xs, ys);
    ASSERT_EQ(1u, deliveries.size());
    ASSERT_EQ(15u, deliveries[0].slots.size());
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(i, deliveries[0].slots[i]);
    EXPECT_EQ(15u, view->getAllTouches().size());

    move({8015}, {1}, {1});
    end({8015}, {1}, {1});
    EXPECT_EQ(1u, deliveries.size());

    // A finger lifts; the sixteenth id, still unknown, may now begin and
    // takes the freed slot.
    end({8003}, {0}, {50});
    ASSERT_EQ(2u, deliveries.size());
    EXPECT_EQ(EventTouch::EventCode::ENDED, deliveries[1].code);
    EXPECT_EQ((std::vector<int> {3}), deliveries[1].slots);
    begin({8015}, {0}, {50});
    ASSERT_EQ(3u, deliveries.size());
    EXPECT_EQ((std::vector<int> {3}), deliveries[2].slots);
}

TEST_F(GLViewTouchTest, NewTouchTakesTheLowestFreeSlot)
{
    begin({1, 2, 3}, {0, 0, 0}, {50, 50, 50});
    // Slots 0, 1 and 2 are taken; this frees 1 and the next line frees 0. Id 44 gets 0, although 1
    // was freed earlier.
    end({2}, {0}, {50});
    end({1}, {0}, {50});
    begin({44}, {0}, {50});
    ASSERT_EQ(4u, deliveries.size());
    EXPECT_EQ((std::vector<int> {0}), deliveries[3].slots);
    // The list skips the empty slot 1, so an index in it is not a slot number: the second entry
    // has slot 2.
    std::vector<Touch*> touches = view->getAllTouches();
    ASSERT_EQ(2u, touches.size());
    EXPECT_EQ(0, touches[0]->getID());
    EXPECT_EQ(2, touches[1]->getID());
}

TEST_F(GLViewTouchTest, EndAndCancelReleaseTouchesUnlessAListenerKeptThem)
{
    keep = true;
    begin({11, 12}, {0, 0}, {50, 50});
    ASSERT_EQ(2u, kept.size());
    Touch* first = kept[0];
    EXPECT_EQ(2u, first->getReferenceCount()); // the table's and ours

    // Switched off before the end event, or the listener would retain the touch once more and the
    // count below would not drop to 1.
    keep = false;
    // The lifting position is applied too: (40 / 2, (90 - 50) / 2) = (20, 20), with the old place
    // as previous location. Reading it after the end is possible only through the reference in
    // kept.
    end({11}, {40, 0}, {90, 0});
    EXPECT_EQ(1u, first->getReferenceCount());
    EXPECT_TRUE(first->getLocationInView().equals(Vec2(20, 20)));
    EXPECT_TRUE(first->getPreviousLocationInView().equals(Vec2(0, 0)));

    std::vector<intptr_t> ids {12};
    std::vector<float> xs {0}, ys {50};
    view->handleTouchesCancel(1, ids.data(), xs.data(), ys.data());
    // The cancel went straight to the view, so the id is dropped here to keep TearDown from
    // cancelling it again.
    down.erase(12);
    ASSERT_EQ(3u, deliveries.size());
    EXPECT_EQ(EventTouch::EventCode::CANCELLED, deliveries[2].code);
    EXPECT_TRUE(view->getAllTouches().empty());
}

TEST_F(GLViewTouchTest, BadCallsAreIgnored)
{
    // These calls bypass begin(), so id 5 never enters down and TearDown has nothing to lift. They
    // cover negative and zero counts and a null for each of the three arrays.
    intptr_t id = 5;
    float x = 0, y = 0;
    view->handleTouchesBegin(-1, &id, &x, &y);
    view->handleTouchesBegin(0, &id, &x, &y);
    view->handleTouchesBegin(1, nullptr, &x, &y);
    view->handleTouchesBegin(1, &id, nullptr, &y);
    view->handleTouchesMove(1, &id, &x, nullptr);
    view->handleTouchesEnd(-3, &id, &x, &y);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_TRUE(view->getAllTouches().empty());
}

} // namespace
} // namespace kite
