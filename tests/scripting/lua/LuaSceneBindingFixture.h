#pragma once
// The Lua binding fixture for scripts that run a scene: a fresh Director with
// the 256 x 256 test view and the 2D projection (one point a pixel, origin at
// the lower left), frames driven as the display link drives them, and the
// Director ended again after the test, so its scene and whatever the frames
// queued are gone before the next test.

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "tests/scripting/lua/LuaViewBindingFixture.h"
#include "tests/support/GLTestContext.h"

#include <array>
#include <cstdint>

namespace kite {
namespace test {

class LuaSceneBindingFixture : public LuaViewBindingFixture
{
protected:
    void SetUp() override
    {
        LuaViewBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        endDirector();
        ensureDirectorHasTestView();
        Director::getInstance()->setProjection(Director::Projection::_2D);
    }

    void TearDown() override
    {
        endDirector();
        ensureDirectorHasTestView();
        LuaViewBindingFixture::TearDown();
    }

    // Runs frames of the main loop: scheduler, visit, render, pool drain.
    static void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            static_cast<DisplayLinkDirector*>(Director::getInstance())->mainLoop();
    }

    // The colour at a point of the view, alpha left out.
    static std::array<uint8_t, 3> rgbAt(int x, int y)
    {
        const std::array<uint8_t, 4> pixel = GLTestContext::readPixel(x, y);
        return {pixel[0], pixel[1], pixel[2]};
    }

private:
    static void endDirector()
    {
        Director* director = Director::getInstance();
        director->end();
        static_cast<DisplayLinkDirector*>(director)->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

} // namespace test
} // namespace kite
