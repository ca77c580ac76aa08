#pragma once
// What the widget tests share (header only: test sources are the *Test.cpp
// files): a running scene on a 256 x 256 test view
// (design points are pixels), a frame stepper at a fixed 1/60 s that visits
// and renders the scene, touches injected at world points through the
// Director's event dispatcher (several touch ids), key presses through the
// same dispatcher, and a pixel reader at world points.

#include "kite/2d/EventDispatcher.h"
#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/events/EventKeyboard.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/events/Touch.h"
#include "kite/director/Director.h"
#include "kite/math/Vec2.h"
#include "kite/platform/FrameClock.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>

namespace kite {
namespace test {

// 60 ticks a second: every frame is exactly 1/60 second.
class UIFrameClock : public FrameClock
{
public:
    int64_t getTicksPerSecond() const override { return 60; }
    int64_t getTicks() const override { return ticks; }

    int64_t ticks = 0;
};

// Touches in world (GL) points, each id a touch of its own, dispatched as the
// view would: one touch an event.
class UITouchInjector
{
public:
    UITouchInjector() = default;
    UITouchInjector(const UITouchInjector&) = delete;
    UITouchInjector& operator=(const UITouchInjector&) = delete;
    ~UITouchInjector();

    void began(const Vec2& world, int id = 0);
    void moved(const Vec2& world, int id = 0);
    void ended(const Vec2& world, int id = 0);
    void cancelled(const Vec2& world, int id = 0);
    // Began and ended at the same point.
    void tap(const Vec2& world, int id = 0);

    void send(EventTouch::EventCode code, const Vec2& world, int id);

private:
    Touch* touchFor(int id);

    std::map<int, Touch*> _touches;
};

// Key presses and releases through the Director's event dispatcher.
struct UIKeyInjector
{
    static void press(EventKeyboard::KeyCode code);
    static void release(EventKeyboard::KeyCode code);
};

// A fresh running scene for each test, frames at 1/60 s; the Director is
// ended after the test as a platform would end it.
class UITestFixture : public GLTestFixture
{
protected:
    static constexpr float kViewSize = 256;

    void SetUp() override;
    void TearDown() override;

    // One frame, 1/60 s after the last: scheduler, visit, render.
    void frame();
    void frames(int count);

    // The RGBA pixel under a world point of the last frame drawn.
    static std::array<uint8_t, 4> pixelAt(const Vec2& world);

    Director* director = nullptr;
    Scene* scene = nullptr;
    UIFrameClock clock;
    UITouchInjector touches;
};

// ---- definitions ------------------------------------------------------------------

inline UITouchInjector::~UITouchInjector()
{
    for (auto& entry : _touches)
        entry.second->release();
}

inline Touch* UITouchInjector::touchFor(int id)
{
    auto found = _touches.find(id);
    if (found != _touches.end())
        return found->second;
    Touch* touch = new Touch();
    _touches[id] = touch;
    return touch;
}

inline void UITouchInjector::send(EventTouch::EventCode code, const Vec2& world, int id)
{
    Director* director = Director::getInstance();
    Touch* touch = touchFor(id);
    const Vec2 view = director->convertToUI(world);
    touch->setTouchInfo(id, view.x, view.y);
    EventTouch event;
    event.setEventCode(code);
    event.setTouches({touch});
    director->getEventDispatcher()->dispatchEvent(&event);
}

inline void UITouchInjector::began(const Vec2& world, int id)
{
    send(EventTouch::EventCode::BEGAN, world, id);
}

inline void UITouchInjector::moved(const Vec2& world, int id)
{
    send(EventTouch::EventCode::MOVED, world, id);
}

inline void UITouchInjector::ended(const Vec2& world, int id)
{
    send(EventTouch::EventCode::ENDED, world, id);
}

inline void UITouchInjector::cancelled(const Vec2& world, int id)
{
    send(EventTouch::EventCode::CANCELLED, world, id);
}

inline void UITouchInjector::tap(const Vec2& world, int id)
{
    began(world, id);
    ended(world, id);
}

inline void UIKeyInjector::press(EventKeyboard::KeyCode code)
{
    EventKeyboard event(code, true);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

inline void UIKeyInjector::release(EventKeyboard::KeyCode code)
{
    EventKeyboard event(code, false);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

inline void UITestFixture::SetUp()
{
    GLTestFixture::SetUp();
    if (HasFatalFailure())
        return;
    director = Director::getInstance();
    director->setOpenGLView(
        TestGLView::create(GLTestContext::kWidth, GLTestContext::kHeight, kViewSize, kViewSize));
    director->setFrameClock(&clock);
    scene = Scene::create();
    director->runWithScene(scene);
    frame();
}

inline void UITestFixture::TearDown()
{
    if (Director* current = Director::getInstance()) {
        current->end();
        static_cast<DisplayLinkDirector*>(current)->mainLoop();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    GLTestFixture::TearDown();
}

inline void UITestFixture::frame()
{
    clock.ticks += 1;
    static_cast<DisplayLinkDirector*>(director)->mainLoop();
}

inline void UITestFixture::frames(int count)
{
    for (int i = 0; i < count; ++i)
        frame();
}

inline std::array<uint8_t, 4> UITestFixture::pixelAt(const Vec2& world)
{
    // Design points map one to one onto the view's pixels.
    return GLTestContext::readPixel(static_cast<int>(std::floor(world.x)), static_cast<int>(std::floor(world.y)));
}

} // namespace test
} // namespace kite
