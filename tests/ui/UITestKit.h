#pragma once
// What the widget tests share: a running scene on a 256 x 256 test view
// (design points are pixels), a frame stepper at a fixed 1/60 s that visits
// and renders the scene, touches injected at world points through the
// Director's event dispatcher (several touch ids), key presses through the
// same dispatcher, and a pixel reader at world points.

#include "kite/2d/Scene.h"
#include "kite/base/EventKeyboard.h"
#include "kite/base/EventTouch.h"
#include "kite/director/Director.h"
#include "kite/math/Vec2.h"
#include "kite/platform/FrameClock.h"
#include "tests/support/GLTestFixture.h"

#include <array>
#include <cstdint>
#include <map>

namespace kite {

class Touch;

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

} // namespace test
} // namespace kite
