#include "kite/platform/linux/KTDirectorCaller.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/platform/FrameClock.h"
#include "kite/platform/linux/GLViewImpl.h"
#include "kite/platform/linux/KTEAGLView.h"
#include "tests/support/GLTestContext.h"

namespace kite {
namespace {

class KTDirectorCallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KTDirectorCaller::destroy();
        ASSERT_NE(nullptr, GLTestContext::get());
    }
    void TearDown() override
    {
        KTDirectorCaller::destroy();
        GLTestContext::get();
    }

    // Refreshes the display `count` times; the refresh numbers (from 1) on
    // which a frame was called.
    static std::vector<int> framesOver(int count)
    {
        std::vector<int> fired;
        for (int i = 1; i <= count; ++i) {
            if (KTDirectorCaller::refresh())
                fired.push_back(i);
        }
        return fired;
    }

    // A Director whose main loop draws nothing (the animation stopped), so
    // the driver's pacing is seen alone.
    static void idleDirector() { Director::getInstance()->stopAnimation(); }
};

TEST_F(KTDirectorCallerTest, DisplayLinkFiresOnEveryIntervalthRefresh)
{
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 3}, {15, 15}, {0, 1}, {-4, 1}};
    for (const auto& c : cases) {
        KTDisplayLink link;
        link.setFrameInterval(c.first);
        EXPECT_EQ(c.second, link.getFrameInterval());
        std::vector<int> fired;
        for (int refresh = 1; refresh <= 60; ++refresh) {
            if (link.onRefresh())
                fired.push_back(refresh);
        }
        std::vector<int> expected;
        for (int refresh = c.second; refresh <= 60; refresh += c.second)
            expected.push_back(refresh);
        EXPECT_EQ(expected, fired) << "frame interval " << c.first;
    }

    KTDisplayLink link;
    link.invalidate();
    EXPECT_FALSE(link.isValid());
    EXPECT_FALSE(link.onRefresh());
}

TEST_F(KTDirectorCallerTest, AnimationIntervalBecomesRefreshesPerFrame)
{
    const std::pair<double, int> cases[] = {
        {1.0 / 60, 1},
        {1.0 / 30, 2},
        {0.25, 15},
        {1.0, 60},
        {0.03, 1}, // truncated, not rounded
        {1.0 / 24, 2},
        {0.001, 1}, // never 0
        {0.0, 1},
        {-1.0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {1e12, INT_MAX},
    };
    KTDirectorCaller* caller = KTDirectorCaller::sharedDirectorCaller();
    for (const auto& c : cases) {
        caller->setAnimationInterval(c.first);
        EXPECT_EQ(c.second, caller->getInterval()) << c.first;
        ASSERT_TRUE(caller->isRunning()) << c.first;
        EXPECT_EQ(c.second, caller->getDisplayLink()->getFrameInterval()) << c.first;
    }
}

TEST_F(KTDirectorCallerTest, StartStopAndDestroy)
{
    KTDirectorCaller* caller = KTDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(caller, KTDirectorCaller::sharedDirectorCaller());
    EXPECT_EQ(1, caller->getInterval());
    EXPECT_FALSE(caller->isRunning());
    EXPECT_EQ(nullptr, caller->getDisplayLink());

    // The interval is used by the next start; the running link keeps its own.
    caller->startMainLoop();
    ASSERT_TRUE(caller->isRunning());
    caller->setInterval(4);
    EXPECT_EQ(1, caller->getDisplayLink()->getFrameInterval());
    caller->startMainLoop();
    EXPECT_EQ(4, caller->getDisplayLink()->getFrameInterval());
    caller->setInterval(0);
    EXPECT_EQ(1, caller->getInterval());

    caller->stopMainLoop();
    EXPECT_FALSE(caller->isRunning());
    caller->stopMainLoop();
    EXPECT_FALSE(caller->isRunning());
    EXPECT_EQ(0u, KTDirectorCaller::runLoop(10, KTDirectorCaller::Clock::FIXED_STEP));

    caller->setInterval(7);
    caller->startMainLoop();
    KTDirectorCaller::destroy();
    KTDirectorCaller::destroy();
    EXPECT_FALSE(KTDirectorCaller::refresh());
    EXPECT_EQ(0u, KTDirectorCaller::runLoop(10, KTDirectorCaller::Clock::FIXED_STEP));
    // A fresh driver after destroy.
    caller = KTDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(1, caller->getInterval());
    EXPECT_FALSE(caller->isRunning());
}

TEST_F(KTDirectorCallerTest, NewIntervalWhileRunningPacesTheNextLink)
{
    idleDirector();
    KTDirectorCaller* caller = KTDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(1.0 / 60);
    EXPECT_EQ((std::vector<int> {1, 2, 3}), framesOver(3));
    caller->setAnimationInterval(1.0 / 30);
    EXPECT_EQ((std::vector<int> {2, 4, 6}), framesOver(6));
    caller->setAnimationInterval(0.25);
    EXPECT_EQ((std::vector<int> {15, 30}), framesOver(30));
    caller->stopMainLoop();
    EXPECT_TRUE(framesOver(30).empty());
}

TEST_F(KTDirectorCallerTest, RunLoopStopsAtTheFrameLimitAndFixedStepsDoNotSleep)
{
    idleDirector();
    KTDirectorCaller* caller = KTDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(0.25);
    auto start = std::chrono::steady_clock::now();
    // 60 frames of 15 refreshes: 15 s of real time.
    EXPECT_EQ(60u, KTDirectorCaller::runLoop(60, KTDirectorCaller::Clock::FIXED_STEP));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(caller->isRunning());
}

TEST_F(KTDirectorCallerTest, RealTimeClockRefreshesSixtyTimesASecond)
{
    idleDirector();
    KTDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 30);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(3u, KTDirectorCaller::runLoop(3, KTDirectorCaller::Clock::REAL_TIME));
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Six refreshes of 1/60 s.
    EXPECT_GE(elapsed, std::chrono::milliseconds(99));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST_F(KTDirectorCallerTest, FramesAreTimedByTheDriversClock)
{
    Director* director = Director::getInstance();
    std::vector<float> deltas;
    int target = 0;
    director->getScheduler()->schedulePerFrame([&deltas](float dt) { deltas.push_back(dt); }, &target, 0, false);
    director->startAnimation();
    KTDirectorCaller* caller = KTDirectorCaller::sharedDirectorCaller();

    // Fixed steps: every frame moves by exactly interval / 60 s, the first
    // after the start by 0; a new interval paces the next frame already.
    for (int interval : {1, 2, 15}) {
        caller->setInterval(interval);
        caller->startMainLoop();
        deltas.clear();
        EXPECT_EQ(4u, KTDirectorCaller::runLoop(4, KTDirectorCaller::Clock::FIXED_STEP));
        EXPECT_EQ(KTDirectorCaller::getFrameClock(KTDirectorCaller::Clock::FIXED_STEP), director->getFrameClock());
        const float step = static_cast<float>(static_cast<double>(interval) / KTDirectorCaller::REFRESH_RATE);
        std::vector<float> expected(4, step);
        if (interval == 1)
            expected[0] = 0.0f;
        EXPECT_EQ(expected, deltas) << "interval " << interval;
    }

    // Real time: the monotonic clock; the switch of clocks gives one 0.
    // A refresh the loop woke up late for is followed at once by the next
    // one, so a frame may follow its predecessor closely: the deltas are
    // only known to be positive and to fit in the run's time.
    caller->setInterval(1);
    caller->startMainLoop();
    deltas.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(3u, KTDirectorCaller::runLoop(3, KTDirectorCaller::Clock::REAL_TIME));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(KTDirectorCaller::Clock::REAL_TIME, KTDirectorCaller::getClock());
    EXPECT_EQ(FrameClock::getMonotonic(), director->getFrameClock());
    ASSERT_EQ(3u, deltas.size());
    EXPECT_EQ(0.0f, deltas[0]);
    EXPECT_GT(deltas[1], 0.0f);
    EXPECT_GT(deltas[2], 0.0f);
    EXPECT_LE(deltas[1] + deltas[2], elapsed.count() + 1e-6);

    director->getScheduler()->unscheduleUpdate(&target);
    director->stopAnimation();
}

TEST_F(KTDirectorCallerTest, DriverChangedFromInsideAFrame)
{
    Director* director = Director::getInstance();
    director->startAnimation();
    Scheduler* scheduler = director->getScheduler();
    KTDirectorCaller* caller = KTDirectorCaller::sharedDirectorCaller();
    caller->startMainLoop();

    // The firing link is replaced during its own frame.
    scheduler->performFunctionInKiteThread([] { KTDirectorCaller::sharedDirectorCaller()->setAnimationInterval(0.25); });
    EXPECT_TRUE(KTDirectorCaller::refresh());
    EXPECT_EQ(15, caller->getInterval());
    EXPECT_EQ((std::vector<int> {15}), framesOver(15));

    // Stopped during a frame: the loop ends after it.
    caller->setAnimationInterval(1.0 / 60);
    scheduler->performFunctionInKiteThread([] { KTDirectorCaller::sharedDirectorCaller()->stopMainLoop(); });
    EXPECT_EQ(1u, KTDirectorCaller::runLoop(10, KTDirectorCaller::Clock::FIXED_STEP));

    // Destroyed during a frame: freed when the frame returns.
    caller->startMainLoop();
    scheduler->performFunctionInKiteThread([] { KTDirectorCaller::destroy(); });
    EXPECT_EQ(1u, KTDirectorCaller::runLoop(10, KTDirectorCaller::Clock::FIXED_STEP));
    EXPECT_FALSE(KTDirectorCaller::sharedDirectorCaller()->isRunning());
    director->stopAnimation();
}

TEST_F(KTDirectorCallerTest, FramesRunWithTheViewContextAndEndWithTheDirector)
{
    GLViewImpl* glView = GLViewImpl::createWithRect("KTDirectorCallerTest", Rect(0, 0, 64, 48));
    ASSERT_NE(nullptr, glView);
    KTEAGLView* view = glView->getEAGLView();
    ASSERT_NE(nullptr, view);
    Director* director = Director::getInstance();
    director->setOpenGLView(glView);
    director->startAnimation();
    KTDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 60);

    GLTestContext::get(); // another context current before the frame
    unsigned int framesBefore = director->getTotalFrames();
    EXPECT_TRUE(KTDirectorCaller::refresh());
    EXPECT_EQ(view->getContext(), eglGetCurrentContext());
    EXPECT_EQ(framesBefore + 1, director->getTotalFrames());
    EXPECT_EQ(3u, KTDirectorCaller::runLoop(3, KTDirectorCaller::Clock::FIXED_STEP));
    EXPECT_EQ(framesBefore + 4, director->getTotalFrames());

    // Ending the Director ends the view and with it the driver and the loop.
    director->end();
    EXPECT_EQ(1u, KTDirectorCaller::runLoop(5, KTDirectorCaller::Clock::FIXED_STEP));
    EXPECT_FALSE(KTDirectorCaller::sharedDirectorCaller()->isRunning());
}

} // namespace
} // namespace kite
