// kite-app's window resized from outside, as a desktop player's window
// manager or another client resizes it: the view follows. The frame size
// becomes the window's, the design resolution's policy is applied again
// (scripts hear the Director's "director_projection_changed"), a click maps
// to the design point under it at the new size, and the window shows the
// scene drawn to the new size. Each case runs the app on an Xvfb of its own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/WindowedApp.h"

namespace kite {
namespace test {
namespace {

// A 480 x 320 design area under the policy, all red, on the black the frame
// is cleared to. Every projection change prints the sizes; every touch
// prints where it landed in the view, in design points from the top left.
const char* const kResizeScript = R"(
local director = kt.Director:getInstance()
local view = director:getOpenGLView()
view:setDesignResolutionSize(480, 320, @POLICY@)
local scene = kt.Scene:create()
scene:addChild(kt.LayerColor:create({r = 200, g = 0, b = 0, a = 255}, 480, 320))
director:runWithScene(scene)

director:getEventDispatcher():addCustomEventListener('director_projection_changed', function()
    local f, w, v, o = view:getFrameSize(), director:getWinSize(), view:getVisibleSize(), view:getVisibleOrigin()
    release_print(string.format('sizes frame %dx%d win %dx%d visible %dx%d at %d,%d', f.width, f.height,
        w.width, w.height, v.width, v.height, o.x, o.y))
end)
local listener = kt.EventListenerTouchOneByOne:create()
listener:registerScriptHandler(function(touch)
    local p = touch:getLocationInView()
    release_print(string.format('touch at %.2f,%.2f', p.x, p.y))
    return true
end, 40)
director:getEventDispatcher():addEventListenerWithFixedPriority(listener, -1)

local scheduler = director:getScheduler()
local entry
entry = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(entry)
    release_print('ready')
end, 0, false)
)";

// Red as the layer draws it, black outside the design area.
bool isRed(const uint8_t* p)
{
    return p[0] > 150 && p[1] < 60 && p[2] < 60;
}
bool isBlack(const uint8_t* p)
{
    return p[0] < 40 && p[1] < 40 && p[2] < 40;
}

TEST(AppWindow, AWindowResizedFromOutsideIsFollowedByTheViewItsPolicyAndItsTouches)
{
    constexpr int kWidth = 720;
    constexpr int kHeight = 360;
    struct Spot
    {
        int x, y;
        bool red;
    };
    const struct
    {
        const char* name;
        int policy;
        const char* sizes;
        const char* touch; // where a click at window (144, 36) lands
        std::vector<Spot> spots;
    } cases[] = {
        // Scale 1.125, the 540-pixel-wide design area centred: borders of 90.
        {"letterbox", 2, "sizes frame 720x360 win 480x320 visible 480x320 at 0,0", "touch at 48.00,32.00", {{45, 180, false}, {95, 180, true}, {360, 180, true}, {625, 180, true}, {675, 180, false}}},
        // Scale 1.5, 60 pixels of the design area cropped at top and bottom.
        {"fill and crop", 1, "sizes frame 720x360 win 480x320 visible 480x240 at 0,40", "touch at 96.00,64.00", {{5, 5, true}, {360, 180, true}, {715, 355, true}}},
        // Scale 1.125, the design area widened to 640: the layer's 480 points
        // end at pixel 540.
        {"keep height", 3, "sizes frame 720x360 win 640x320 visible 640x320 at 0,0", "touch at 128.00,32.00", {{5, 180, true}, {535, 180, true}, {545, 180, false}, {715, 180, false}}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowedApp game {"1024x768x24"};
        if (!game.server.isRunning())
            FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
        std::string script = kResizeScript;
        script.replace(script.find("@POLICY@"), 8, std::to_string(c.policy));
        ASSERT_TRUE(game.start(script));
        AppProcess& app = game.app;
        XEventSender& window = *game.window;

        window.resize(kWidth, kHeight);
        EXPECT_TRUE(app.waitForText(std::string("[LUA-print] ") + c.sizes)) << app.out();
        window.click(144, 36);
        EXPECT_TRUE(app.waitForText(std::string("[LUA-print] ") + c.touch)) << app.out();

        // The window shows the frames drawn to its new size (presented a
        // little after they are drawn).
        std::vector<uint8_t> shown;
        std::string wrong;
        for (int attempt = 0; attempt < 100; ++attempt) {
            shown = window.pixels(kWidth, kHeight);
            wrong.clear();
            for (const Spot& spot : c.spots) {
                const uint8_t* p = shown.size() == static_cast<size_t>(kWidth) * kHeight * 3
                    ? shown.data() + (static_cast<size_t>(spot.y) * kWidth + spot.x) * 3
                    : nullptr;
                if (!p || !(spot.red ? isRed(p) : isBlack(p))) {
                    char line[96];
                    std::snprintf(line, sizeof line, " (%d, %d): %s", spot.x, spot.y,
                                  p ? (std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2])).c_str() : "unread");
                    wrong += line;
                }
            }
            if (wrong.empty())
                break;
            usleep(50000);
        }
        EXPECT_EQ("", wrong) << "not as drawn for the new size";
    }
}

} // namespace
} // namespace test
} // namespace kite
