#pragma once
// The Lua binding fixture on a Director stepped frame by frame (a 256 x 256
// test view, 1/64 second a frame), for scripts whose nodes are read back as
// pixels. Globals: dotImage, the path of an opaque white 8 x 8 image, dot, its
// texture, and redDots, the path of a particle list of red dots of 24 points
// that stay where they are emitted (speed 0, no variance), 40 at most, 10 a
// second, drawn with that image.

#include "tests/2d/transitions/TransitionTestSupport.h"
#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace kite {
namespace test {

class LuaFrameBindingFixture : public LuaBindingFixtureOn<TransitionFixture>
{
protected:
    void SetUp() override
    {
        LuaBindingFixtureOn<TransitionFixture>::SetUp();
        if (HasFatalFailure())
            return;
        const std::string folder = std::string(KITE_TEST_DATA_DIR) + "/2d/particles/";
        ASSERT_EQ("", lua.run("redDots = '" + folder + "red_dots.plist' dotImage = '" + folder + "dot.png' dot = kt.Sprite:create(dotImage):getTexture()"));
    }

    static bool isRed(const std::array<uint8_t, 4>& pixel) { return pixel[0] > 200 && pixel[1] < 40 && pixel[2] < 40; }
};

} // namespace test
} // namespace kite
