// The Director's frame: the order of one frame, scene switching with its
// enter/exit calls, delta time, pausing, ending, projections, coordinate
// conversion and the statistics labels.

#include "kite/director/Director.h"

#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/label/LabelAtlas.h"
#include "kite/2d/NodeContext.h"
#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/events/EventCustom.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/Scheduler.h"
#include "kite/physics/PhysicsBody.h"
#include "kite/physics/PhysicsWorld.h"
#include "kite/platform/FrameClock.h"
#include "kite/platform/linux/KTDirectorCaller.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace kite;

namespace {

std::vector<std::string> g_directorLog;

// A scene that logs its lifecycle calls and its visits.
class LoggingScene : public Scene
{
public:
    static LoggingScene* create(const std::string& name)
    {
        auto* scene = new LoggingScene();
        scene->init();
        scene->setName(name);
        scene->autorelease();
        return scene;
    }

    void onEnter() override
    {
        g_directorLog.push_back(getName() + " enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        g_directorLog.push_back(getName() + " enterDone");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        g_directorLog.push_back(getName() + " exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        g_directorLog.push_back(getName() + " exit");
        Scene::onExit();
    }
    void cleanup() override
    {
        g_directorLog.push_back(getName() + " cleanup");
        Scene::cleanup();
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        g_directorLog.push_back(getName() + " visit");
        Scene::draw(renderer, transform, flags);
    }
};

class LoggingView : public TestGLView
{
public:
    void swapBuffers() override
    {
        g_directorLog.push_back("swap");
        TestGLView::swapBuffers();
    }
};

// A clock the test sets by hand.
class ManualClock : public FrameClock
{
public:
    explicit ManualClock(int64_t ticksPerSecond)
        : rate(ticksPerSecond)
    {}
    int64_t getTicksPerSecond() const override { return rate; }
    int64_t getTicks() const override { return ticks; }

    int64_t rate;
    int64_t ticks = 0;
};

class DirectorTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        g_directorLog.clear();
        director = Director::getInstance();
        view = new LoggingView();
        view->setFrameSize(GLTestContext::kWidth, GLTestContext::kHeight);
        view->setDesignResolutionSize(GLTestContext::kWidth, GLTestContext::kHeight, ResolutionPolicy::STRETCH);
        director->setOpenGLView(view);
        view->release();
    }

    void TearDown() override
    {
        // Each test leaves with a purged Director, so the next one starts fresh.
        if (Director* current = Director::getInstance()) {
            current->end();
            static_cast<DisplayLinkDirector*>(current)->mainLoop();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    void frame() { static_cast<DisplayLinkDirector*>(director)->mainLoop(); }

    // Logs a custom event of the Director under `name`.
    void listen(const char* event, const std::string& name)
    {
        director->getEventDispatcher()->addCustomEventListener(
            event, [name](EventCustom*) { g_directorLog.push_back(name); });
    }

    Director* director = nullptr;
    LoggingView* view = nullptr;
};

TEST_F(DirectorTest, OneFrameRunsInOrder)
{
    LoggingScene* scene = LoggingScene::create("A");
    director->runWithScene(scene);
    frame();
    g_directorLog.clear();

    listen(Director::EVENT_AFTER_UPDATE, "afterUpdate");
    listen(Director::EVENT_AFTER_VISIT, "afterVisit");
    listen(Director::EVENT_AFTER_DRAW, "afterDraw");
    int updateTarget = 0;
    int poolTarget = 0;
    director->getScheduler()->schedulePerFrame([](float) { g_directorLog.push_back("update"); }, &updateTarget, 0, false);

    // The notification node draws after the scene, and its commands are
    // drawn by the Director's own render after the scene's cameras.
    struct NoteNode : Node
    {
        void draw(Renderer* renderer, const Mat4&, uint32_t) override
        {
            g_directorLog.push_back("notification");
            command.init(0);
            command.callback = []() { g_directorLog.push_back("notification drawn"); };
            renderer->addCommand(&command);
        }
        CustomCommand command;
    };
    auto* note = new NoteNode();
    note->init();
    director->setNotificationNode(note);
    note->release();

    // An object autoreleased during the frame is freed when the frame ends.
    struct Probe : Ref
    {
        ~Probe() override { g_directorLog.push_back("pool drained"); }
    };
    director->getScheduler()->schedulePerFrame([](float) { (new Probe())->autorelease(); }, &poolTarget, 1, false);

    const unsigned int frames = director->getTotalFrames();
    frame();
    const std::vector<std::string> expected = {
        "update",
        "afterUpdate",
        "A visit",
        "afterVisit",
        "notification",
        "notification drawn",
        "afterDraw",
        "swap",
        "pool drained",
    };
    EXPECT_EQ(expected, g_directorLog);
    EXPECT_EQ(frames + 1, director->getTotalFrames());
    director->getScheduler()->unscheduleUpdate(&updateTarget);
    director->getScheduler()->unscheduleUpdate(&poolTarget);
    director->setNotificationNode(nullptr);
}

// What is drawn over every scene runs after the scene's visit and its
// after-visit listeners, by order, also while a transition has the event
// dispatcher off; a handle dropped, even by another callback, runs no more,
// and one added while they run runs from the next frame.
TEST_F(DirectorTest, AfterVisitCallbacksRunByOrderWhateverTheDispatcher)
{
    director->runWithScene(LoggingScene::create("A"));
    frame();
    listen(Director::EVENT_AFTER_VISIT, "afterVisit");

    auto logger = [](const char* name) { return [name] { g_directorLog.push_back(name); }; };
    Director::AfterVisitHandle last = director->addAfterVisitCallback(7, logger("last"));
    Director::AfterVisitHandle first = director->addAfterVisitCallback(0, logger("first"));
    Director::AfterVisitHandle second = director->addAfterVisitCallback(0, logger("second"));
    Director::AfterVisitHandle added;
    Director::AfterVisitHandle changer = director->addAfterVisitCallback(3, [&] {
        g_directorLog.push_back("changer");
        if (!added) {
            last.reset();
            added = director->addAfterVisitCallback(-1, [] { g_directorLog.push_back("added"); });
        }
    });

    struct Frame
    {
        bool eventsOn;
        std::vector<std::string> log;
    };
    const Frame frames[] = {
        {false, {"A visit", "first", "second", "changer", "swap"}},
        {true, {"A visit", "afterVisit", "added", "first", "second", "changer", "swap"}},
    };
    for (const Frame& f : frames) {
        director->getEventDispatcher()->setEnabled(f.eventsOn);
        g_directorLog.clear();
        frame();
        EXPECT_EQ(f.log, g_directorLog) << "events " << (f.eventsOn ? "on" : "off");
    }

    changer.reset();
    second.reset();
    g_directorLog.clear();
    frame();
    EXPECT_EQ((std::vector<std::string> {"A visit", "afterVisit", "added", "first", "swap"}), g_directorLog);
}

// The layers below reach the Director through their contexts and the views'
// sink; after a purge the first reach makes the next Director.
TEST_F(DirectorTest, TheLayersContextsAndTheSinkAreTheDirector)
{
    EXPECT_EQ(static_cast<BaseContext*>(director), BaseContext::current());
    EXPECT_EQ(static_cast<RendererContext*>(director), RendererContext::current());
    EXPECT_EQ(static_cast<NodeContext*>(director), NodeContext::current());
    ASSERT_NE(nullptr, GLView::getSink());
    EXPECT_EQ(view, GLView::getSink()->getShownView());

    director->end();
    frame();
    NodeContext* next = NodeContext::current();
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(static_cast<NodeContext*>(Director::getInstance()), next);
    EXPECT_EQ(nullptr, GLView::getSink()->getShownView());
}

TEST_F(DirectorTest, PushPopAndReplaceSwitchScenesAtTheNextFrame)
{
    // Scenes are autoreleased: each frame drains the pool, so a scene is
    // made in the frame that hands it to the Director.
    LoggingScene* a = LoggingScene::create("A");
    director->runWithScene(a);
    EXPECT_EQ(nullptr, director->getRunningScene());
    frame();
    EXPECT_EQ(a, director->getRunningScene());
    LoggingScene* b = LoggingScene::create("B");

    g_directorLog.clear();
    director->pushScene(b);
    frame();
    EXPECT_EQ((std::vector<std::string> {"A exitStart", "A exit", "B enter", "B enterDone", "B visit", "swap"}), g_directorLog);

    g_directorLog.clear();
    director->popScene();
    frame();
    EXPECT_EQ((std::vector<std::string> {"B exitStart", "B exit", "B cleanup", "A enter", "A enterDone", "A visit", "swap"}),
              g_directorLog);

    // Replacing twice with one scene does it once; a pending scene that is
    // replaced again is cleaned up without ever entering.
    LoggingScene* c = LoggingScene::create("C");
    LoggingScene* d = LoggingScene::create("D");
    g_directorLog.clear();
    director->replaceScene(c);
    director->replaceScene(c);
    director->replaceScene(d);
    frame();
    EXPECT_EQ((std::vector<std::string> {"C cleanup", "A exitStart", "A exit", "A cleanup", "D enter", "D enterDone",
                                         "D visit", "swap"}),
              g_directorLog);
    EXPECT_EQ(d, director->getRunningScene());
}

TEST_F(DirectorTest, AReplaceFromAnUpdateLandsInTheSameFrame)
{
    director->runWithScene(LoggingScene::create("A"));
    frame();
    LoggingScene* b = LoggingScene::create("B");
    int target = 0;
    director->getScheduler()->schedulePerFrame(
        [this, b, &target](float) {
            director->replaceScene(b);
            director->getScheduler()->unscheduleUpdate(&target);
        },
        &target, 0, false);
    g_directorLog.clear();
    frame();
    EXPECT_EQ(b, director->getRunningScene());
    EXPECT_EQ("B visit", g_directorLog[g_directorLog.size() - 2]);
}

TEST_F(DirectorTest, DeltaTimeIsZeroAfterStartAndResume)
{
    float seen = -1;
    int target = 0;
    director->getScheduler()->schedulePerFrame([&seen](float dt) { seen = dt; }, &target, 0, false);
    director->runWithScene(LoggingScene::create("A"));
    frame();
    EXPECT_EQ(0.0f, seen);

    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frame();
    EXPECT_GT(seen, 0.0f);

    director->stopAnimation();
    director->startAnimation();
    frame();
    EXPECT_EQ(0.0f, seen);

    // Paused: no update runs, but frames still draw with their events.
    listen(Director::EVENT_AFTER_UPDATE, "afterUpdate");
    listen(Director::EVENT_AFTER_DRAW, "afterDraw");
    director->pause();
    seen = -1;
    g_directorLog.clear();
    frame();
    EXPECT_EQ(-1.0f, seen);
    EXPECT_EQ((std::vector<std::string> {"A visit", "afterDraw", "swap"}), g_directorLog);

    director->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frame();
    EXPECT_EQ(0.0f, seen);
    director->getScheduler()->unscheduleUpdate(&target);
}

TEST_F(DirectorTest, DeltaTimeIsTheGivenClocksStep)
{
    float seen = -1;
    int target = 0;
    director->getScheduler()->schedulePerFrame([&seen](float dt) { seen = dt; }, &target, 0, false);
    ManualClock clock(KTDirectorCaller::REFRESH_RATE);
    // Far from zero, where seconds held in a float would lose the step.
    clock.ticks = int64_t(1) << 40;
    director->setFrameClock(&clock);
    EXPECT_EQ(&clock, director->getFrameClock());
    director->runWithScene(LoggingScene::create("A"));
    frame();
    EXPECT_EQ(0.0f, seen);

    const float step = static_cast<float>(1.0 / KTDirectorCaller::REFRESH_RATE);
    for (int i = 0; i < 600; ++i) {
        clock.ticks += 1;
        frame();
        ASSERT_EQ(step, seen) << "frame " << i;
    }

    // Each case: the clock moves by `ticks`, the next frame's delta.
    const struct
    {
        int64_t ticks;
        float delta;
    } moves[] = {
        {2, static_cast<float>(2.0 / KTDirectorCaller::REFRESH_RATE)},
        {0, 0.0f}, // no time passed
        {-5, 0.0f}, // the clock went back: a still frame, never a negative one
        {1, step}, // measured from the reading that went back
        {600, 10.0f}, // a long stall is one large delta
    };
    for (const auto& m : moves) {
        clock.ticks += m.ticks;
        frame();
        EXPECT_EQ(m.delta, seen) << "moved by " << m.ticks;
    }

    // After start and resume the first delta is 0 whatever the clock did.
    director->stopAnimation();
    director->startAnimation();
    clock.ticks += 3;
    frame();
    EXPECT_EQ(0.0f, seen);
    director->pause();
    director->resume();
    clock.ticks += 3;
    frame();
    EXPECT_EQ(0.0f, seen);
    clock.ticks += 3;
    frame();
    EXPECT_EQ(static_cast<float>(3.0 / KTDirectorCaller::REFRESH_RATE), seen);

    // Readings at the two ends of the range do not overflow.
    clock.ticks = std::numeric_limits<int64_t>::min();
    frame();
    clock.ticks = std::numeric_limits<int64_t>::max();
    frame();
    EXPECT_GT(seen, 1e15f);

    // Another clock reads on another scale: its first delta is 0. Null
    // goes back to the monotonic clock.
    ManualClock other(1000);
    other.ticks = -7;
    director->setFrameClock(&other);
    frame();
    EXPECT_EQ(0.0f, seen);
    other.ticks += 250;
    frame();
    EXPECT_EQ(0.25f, seen);
    director->setFrameClock(nullptr);
    EXPECT_EQ(nullptr, director->getFrameClock());
    frame();
    EXPECT_EQ(0.0f, seen);
    director->getScheduler()->unscheduleUpdate(&target);
}

TEST_F(DirectorTest, PauseRunsAtFourFramesASecondAndResumeRestores)
{
    director->setAnimationInterval(1.0 / 30);
    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(0.25, director->getAnimationInterval());
    director->pause();
    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_DOUBLE_EQ(1.0 / 30, director->getAnimationInterval());
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheDirectorAndItsView)
{
    director->runWithScene(LoggingScene::create("A"));
    frame();
    // Levels at or above the depth do nothing.
    director->popToSceneStackLevel(1);
    director->popToSceneStackLevel(5);
    frame();
    EXPECT_EQ(Director::getInstance(), director);

    view->retain();
    g_directorLog.clear();
    director->popScene();
    frame();
    // The purge exited the running scene, ended the view and deleted the Director.
    EXPECT_EQ((std::vector<std::string> {"A exit", "A cleanup"}), g_directorLog);
    EXPECT_TRUE(view->ended);
    view->release();
    Director* fresh = Director::getInstance();
    EXPECT_EQ(nullptr, fresh->getRunningScene());
    EXPECT_EQ(nullptr, fresh->getOpenGLView());
}

TEST_F(DirectorTest, ViewEndedWhileShownEndsTheDirectorFirst)
{
    director->runWithScene(LoggingScene::create("A"));
    frame();
    view->retain();
    g_directorLog.clear();
    // Ending the view the Director draws to must not free it under the Director.
    view->end();
    EXPECT_FALSE(view->ended);
    EXPECT_EQ(view, director->getOpenGLView());
    frame();
    EXPECT_EQ((std::vector<std::string> {"A exit", "A cleanup"}), g_directorLog);
    EXPECT_TRUE(view->ended);
    EXPECT_EQ(1u, view->getReferenceCount());
    view->release();
}

TEST_F(DirectorTest, InitAgainKeepsTheManagersAndTheRunningScene)
{
    LoggingScene* scene = LoggingScene::create("A");
    director->runWithScene(scene);
    frame();
    Scheduler* scheduler = director->getScheduler();
    ActionManager* actionManager = director->getActionManager();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    Renderer* renderer = director->getRenderer();
    int ticks = 0;
    scheduler->schedulePerFrame([&ticks](float) { ++ticks; }, &ticks, 0, false);

    EXPECT_TRUE(director->init());
    EXPECT_EQ(scheduler, director->getScheduler());
    EXPECT_EQ(actionManager, director->getActionManager());
    EXPECT_EQ(dispatcher, director->getEventDispatcher());
    EXPECT_EQ(renderer, director->getRenderer());
    frame();
    EXPECT_EQ(1, ticks);
    EXPECT_EQ(scene, director->getRunningScene());
    scheduler->unscheduleUpdate(&ticks);
}

TEST_F(DirectorTest, PopToLevelExitsTheScenesAbove)
{
    director->runWithScene(LoggingScene::create("A"));
    director->pushScene(LoggingScene::create("B"));
    frame();
    LoggingScene* c = LoggingScene::create("C");
    director->pushScene(c);
    frame();
    g_directorLog.clear();
    director->popToRootScene();
    // C (running) is only popped now and cleaned up at the switch; B never ran again.
    EXPECT_EQ((std::vector<std::string> {"B cleanup"}), g_directorLog);
    frame();
    EXPECT_EQ("A", director->getRunningScene()->getName());
}

TEST_F(DirectorTest, ProjectionsFollowTheDesignSize)
{
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::STRETCH);
    EXPECT_TRUE(director->getWinSize().equals(Size(960, 640)));
    EXPECT_NEAR(553.35f, director->getZEye(), 0.01f);

    director->setProjection(Director::Projection::_2D);
    const Mat4& projection = director->getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    Vec4 corner;
    projection.transformVector(Vec4(0, 0, 0, 1), &corner);
    EXPECT_NEAR(-1.0f, corner.x, 1e-5f);
    EXPECT_NEAR(-1.0f, corner.y, 1e-5f);
    projection.transformVector(Vec4(960, 640, 0, 1), &corner);
    EXPECT_NEAR(1.0f, corner.x, 1e-5f);
    EXPECT_NEAR(1.0f, corner.y, 1e-5f);

    // View (top left) and GL (bottom left) coordinates map into each other.
    const Vec2 gl = director->convertToGL(Vec2(0, 0));
    EXPECT_NEAR(0.0f, gl.x, 1e-3f);
    EXPECT_NEAR(640.0f, gl.y, 1e-3f);
    const Vec2 ui = director->convertToUI(gl);
    EXPECT_NEAR(0.0f, ui.x, 1e-3f);
    EXPECT_NEAR(0.0f, ui.y, 1e-3f);

    // Under the 3D projection a touch lands on the point of the z = 0 plane
    // drawn under it, to a thousandth of a point, over the whole view (the
    // plane shows a little less than the design size: the eye sits at the
    // height / 1.1566 scripts know, not at the exact 60 degree distance).
    for (const Size& design : {Size(960, 640), Size(480, 320), Size(2048, 1536), Size(1334, 750), Size(640, 1136)}) {
        SCOPED_TRACE(std::to_string(design.width) + " x " + std::to_string(design.height));
        view->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::STRETCH);
        director->setProjection(Director::Projection::_3D);
        const Vec2 centre = director->convertToGL(Vec2(design.width / 2, design.height / 2));
        EXPECT_NEAR(design.width / 2, centre.x, 1e-3f);
        EXPECT_NEAR(design.height / 2, centre.y, 1e-3f);
        for (float fx : {0.0f, 0.001f, 0.25f, 0.4995f, 0.81f, 0.999f, 1.0f}) {
            for (float fy : {0.0f, 0.0008f, 0.25f, 0.5016f, 0.999f, 1.0f}) {
                const float x = fx * design.width, y = fy * design.height;
                const Vec2 point = director->convertToGL(Vec2(x, y));
                EXPECT_NEAR(x, point.x, 0.002f * design.width) << x << "," << y;
                EXPECT_NEAR(design.height - y, point.y, 0.002f * design.height) << x << "," << y;
                const Vec2 back = director->convertToUI(point);
                EXPECT_NEAR(x, back.x, 1e-3f) << x << "," << y;
                EXPECT_NEAR(y, back.y, 1e-3f) << x << "," << y;
            }
        }
    }
}

TEST_F(DirectorTest, StatisticsLabelsShowTheFrame)
{
    director->setDisplayStats(true);
    director->runWithScene(LoggingScene::create("A"));
    frame();
    LabelAtlas* calls = director->getDrawCallsLabel();
    ASSERT_NE(nullptr, calls);
    ASSERT_NE(nullptr, director->getFPSLabel());
    ASSERT_NE(nullptr, director->getVerticesLabel());
    // The scene drew nothing, so the counts stay as the start texts show them.
    EXPECT_EQ("000", calls->getString());
    EXPECT_EQ("00000", director->getVerticesLabel()->getString());

    // The labels draw at the bottom left: something lights up there.
    const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, 60, 90);
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0 ? 1 : 0;
    EXPECT_GT(lit, 50);

    // The same scale factor keeps the labels.
    director->setContentScaleFactor(director->getContentScaleFactor());
    frame();
    EXPECT_EQ(calls, director->getDrawCallsLabel());
    director->setContentScaleFactor(2.0f);
    frame();
    EXPECT_NE(nullptr, director->getDrawCallsLabel());
    director->setDisplayStats(false);
}

TEST_F(DirectorTest, StatisticsLinesDoNotOverlap)
{
    director->setDisplayStats(true);
    director->runWithScene(LoggingScene::create("A"));
    for (float scale : {1.0f, 2.0f, 3.0f}) {
        director->setContentScaleFactor(scale);
        frame();
        const Rect fps = director->getFPSLabel()->getBoundingBox();
        const Rect calls = director->getDrawCallsLabel()->getBoundingBox();
        const Rect verts = director->getVerticesLabel()->getBoundingBox();
        EXPECT_GT(fps.size.height, 0.0f) << "scale " << scale;
        // Bottom up: frame rate, draw calls, vertices, each line clear of the one below.
        EXPECT_LE(fps.getMaxY(), calls.getMinY()) << "scale " << scale;
        EXPECT_LE(calls.getMaxY(), verts.getMinY()) << "scale " << scale;
    }

    // On screen: three bands of lit rows with dark rows between them.
    director->setContentScaleFactor(1.0f);
    frame();
    const int width = 60, height = 120;
    const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 0, width, height);
    int bands = 0;
    bool previousLit = false;
    for (int y = 0; y < height; ++y) {
        bool lit = false;
        for (int x = 0; x < width && !lit; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            lit = p[0] + p[1] + p[2] > 0;
        }
        if (lit && !previousLit)
            ++bands;
        previousLit = lit;
    }
    EXPECT_EQ(3, bands);
    director->setDisplayStats(false);
}

TEST(DirectorPurgeTest, PurgingWithoutAViewStopsTheFrameDriver)
{
    // Start from a Director that has no view.
    Director::getInstance()->end();
    static_cast<DisplayLinkDirector*>(Director::getInstance())->mainLoop();
    KTDirectorCaller::sharedDirectorCaller()->startMainLoop();
    Director* director = Director::getInstance();
    ASSERT_EQ(nullptr, director->getOpenGLView());

    director->end();
    EXPECT_EQ(1u, KTDirectorCaller::runLoop(5, KTDirectorCaller::Clock::FIXED_STEP));
    // The purge ended the loop: no further tick made a new Director.
    EXPECT_EQ(0u, KTDirectorCaller::runLoop(5, KTDirectorCaller::Clock::FIXED_STEP));
}

TEST_F(DirectorTest, TheRunningScenesWorldStepsAfterTheSchedulerAlsoWhilePaused)
{
    ManualClock clock(KTDirectorCaller::REFRESH_RATE);
    director->setFrameClock(&clock);
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(nullptr, scene);
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = Node::create();
    node->setPhysicsBody(body);
    scene->addChild(node);
    // The scheduler sees the speed the world left at the frame before.
    std::vector<float> seen;
    int target = 0;
    director->getScheduler()->schedulePerFrame([&](float) { seen.push_back(body->getVelocity().y); }, &target, 0,
                                               false);
    director->runWithScene(scene);
    frame();
    const float step = static_cast<float>(1.0 / KTDirectorCaller::REFRESH_RATE);
    for (int i = 0; i < 3; ++i) {
        clock.ticks += 1;
        frame();
    }
    EXPECT_EQ(std::vector<float>({0.0f, 0.0f, -98.0f * step, -98.0f * 2 * step}), seen);
    EXPECT_NEAR(-98.0f * 3 * step, body->getVelocity().y, 1e-5f);

    // Paused (frames every quarter second, the first of them still), the
    // scheduler stops but the world goes on; a world out of auto-step waits.
    director->pause();
    frame();
    clock.ticks += KTDirectorCaller::REFRESH_RATE / 4;
    frame();
    EXPECT_EQ(4u, seen.size());
    EXPECT_NEAR(-98.0f * (3 * step + 0.25f), body->getVelocity().y, 1e-4f);
    scene->getPhysicsWorld()->setAutoStep(false);
    clock.ticks += KTDirectorCaller::REFRESH_RATE / 4;
    frame();
    EXPECT_NEAR(-98.0f * (3 * step + 0.25f), body->getVelocity().y, 1e-4f);
    director->resume();
    director->getScheduler()->unscheduleUpdate(&target);
}

} // namespace
