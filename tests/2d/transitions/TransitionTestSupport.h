#pragma once
// A Director with a 256 x 256 test view stepped frame by frame with a fixed
// delta of 1/64 second, and scenes that log their enter and exit calls and
// fill the window with one colour.

#include "kite/2d/Layer.h"
#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/platform/FrameClock.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kite {
namespace test {

inline std::vector<std::string>& transitionLog()
{
    static std::vector<std::string> log;
    return log;
}

class ColorScene : public Scene
{
public:
    // A window-sized scene of one opaque colour, named for the log.
    static ColorScene* create(const std::string& name, const Color3B& color)
    {
        auto* scene = new ColorScene();
        scene->init();
        scene->setName(name);
        scene->addChild(LayerColor::create(Color4B(color.r, color.g, color.b, 255)));
        scene->autorelease();
        return scene;
    }

    void onEnter() override
    {
        transitionLog().push_back(getName() + " enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        transitionLog().push_back(getName() + " enterDone");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        transitionLog().push_back(getName() + " exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        transitionLog().push_back(getName() + " exit");
        Scene::onExit();
    }
    void cleanup() override
    {
        transitionLog().push_back(getName() + " cleanup");
        Scene::cleanup();
    }
};

// 64 ticks a second: every frame is exactly 1/64 second.
class StepClock : public FrameClock
{
public:
    int64_t getTicksPerSecond() const override { return kFramesPerSecond; }
    int64_t getTicks() const override { return ticks; }

    static constexpr int kFramesPerSecond = 64;
    int64_t ticks = 0;
};

class TransitionFixture : public GLTestFixture
{
protected:
    static constexpr float kSize = 256;

    void SetUp() override
    {
        GLTestFixture::SetUp();
        transitionLog().clear();
        director = Director::getInstance();
        director->setOpenGLView(TestGLView::create(GLTestContext::kWidth, GLTestContext::kHeight, kSize, kSize));
        director->setFrameClock(&clock);
    }

    void TearDown() override
    {
        if (Director* current = Director::getInstance()) {
            current->end();
            static_cast<DisplayLinkDirector*>(current)->mainLoop();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLTestFixture::TearDown();
    }

    // One frame, 1/64 second after the last.
    void frame()
    {
        clock.ticks += 1;
        static_cast<DisplayLinkDirector*>(director)->mainLoop();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

    // Starts the Director with a scene and draws its first frame.
    void start(Scene* scene)
    {
        director->runWithScene(scene);
        frame();
        transitionLog().clear();
    }

    // Installs the transition (replace or push) and runs the frame in which
    // it becomes the running scene: its effect's actions are then started,
    // and each further frame adds 1/64 second to them, the first excepted
    // (an action's first step after a start counts 0).
    void install(Scene* transition, bool push = false)
    {
        if (push)
            director->pushScene(transition);
        else
            director->replaceScene(transition);
        frame();
        effectFrames = 0;
    }
    // Frames until the effect has run for `seconds` since install (a multiple
    // of 1/64).
    void advanceTo(float seconds)
    {
        const int target = 1 + static_cast<int>(seconds * StepClock::kFramesPerSecond + 0.5f);
        for (; effectFrames < target; ++effectFrames)
            frame();
    }
    // Frames until the running scene is `scene`; the number of frames, or -1
    // when it is not after `limit` frames.
    int framesUntilRunning(Scene* scene, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            frame();
            if (director->getRunningScene() == scene)
                return i;
        }
        return -1;
    }

    static std::array<uint8_t, 4> pixel(int x, int y) { return GLTestContext::readPixel(x, y); }

    Director* director = nullptr;
    StepClock clock;
    int effectFrames = 0;
};

} // namespace test
} // namespace kite
