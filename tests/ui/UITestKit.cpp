/*
 * Feeds made-up touches and keys to the Director's event dispatcher and steps its main loop by
 * hand. Each touch call ends in send, which keeps one Touch per id, so a whole gesture arrives as
 * the same object. Time moves only in frame(), so input sent between two frames shares one clock
 * tick.
 */
#include "tests/ui/UITestKit.h"

#include "kite/2d/EventDispatcher.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Touch.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/TestGLView.h"

#include <cmath>

namespace kite {
namespace test {

UITouchInjector::~UITouchInjector()
{
    for (auto& entry : _touches)
        entry.second->release();
}

Touch* UITouchInjector::touchFor(int id)
{
    auto found = _touches.find(id);
    if (found != _touches.end())
        return found->second;
    // The map owns this reference until the destructor releases it, so the touch outlives
    // autorelease pool drains between frames; a later gesture with the same id reuses it.
    Touch* touch = new Touch();
    _touches[id] = touch;
    return touch;
}

void UITouchInjector::send(EventTouch::EventCode code, const Vec2& world, int id)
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

void UITouchInjector::began(const Vec2& world, int id)
{
    send(EventTouch::EventCode::BEGAN, world, id);
}

void UITouchInjector::moved(const Vec2& world, int id)
{
    send(EventTouch::EventCode::MOVED, world, id);
}

void UITouchInjector::ended(const Vec2& world, int id)
{
    send(EventTouch::EventCode::ENDED, world, id);
}

void UITouchInjector::cancelled(const Vec2& world, int id)
{
    send(EventTouch::EventCode::CANCELLED, world, id);
}

void UITouchInjector::tap(const Vec2& world, int id)
{
    began(world, id);
    ended(world, id);
}

void UIKeyInjector::press(EventKeyboard::KeyCode code)
{
    EventKeyboard event(code, true);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void UIKeyInjector::release(EventKeyboard::KeyCode code)
{
    EventKeyboard event(code, false);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void UITestFixture::SetUp()
{
    GLTestFixture::SetUp();
    if (HasFatalFailure())
        return;
    director = Director::getInstance();
    director->setOpenGLView(
        TestGLView::create(GLTestContext::kWidth, GLTestContext::kHeight, kViewSize, kViewSize));
    // Set before the first frame() so that even that frame is timed by the test clock.
    director->setFrameClock(&clock);
    scene = Scene::create();
    director->runWithScene(scene);
    frame();
}

void UITestFixture::TearDown()
{
    if (Director* current = Director::getInstance()) {
        current->end();
        static_cast<DisplayLinkDirector*>(current)->mainLoop();
    }
    // Drains what the test and the Director's shutdown autoreleased before the base fixture tears
    // down.
    PoolManager::getInstance()->getCurrentPool()->clear();
    GLTestFixture::TearDown();
}

void UITestFixture::frame()
{
    // The tick comes before the loop, which would otherwise see no time pass; frames(30) thus
    // advances half a second.
    clock.ticks += 1;
    static_cast<DisplayLinkDirector*>(director)->mainLoop();
}

void UITestFixture::frames(int count)
{
    for (int i = 0; i < count; ++i)
        frame();
}

// Floor picks the pixel holding the point: 10.7 reads 10, and -0.5 gives -1 where a bare cast
// would give 0.
std::array<uint8_t, 4> UITestFixture::pixelAt(const Vec2& world)
{
    // Design points map one to one onto the view's pixels.
    return GLTestContext::readPixel(static_cast<int>(std::floor(world.x)), static_cast<int>(std::floor(world.y)));
}

} // namespace test
} // namespace kite
