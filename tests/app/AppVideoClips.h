#pragma once
// What the video tests of kite-app share: the start of their games' scripts,
// FFmpeg's command line (FFmpegCommand.h), which writes their clips at test
// time, and the reading of their screenshots.

#include <array>
#include <string>

#include "kite/platform/Image.h"
#include "tests/support/FFmpegCommand.h"

namespace kite {
namespace test {

// A 480 x 320 design view showing a scene, and a ktexp.VideoPlayer `video`
// laid over the whole of it (not yet added to the scene).
const char* const kAppVideoScene = R"(
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
local scene = kt.Scene:create()
director:runWithScene(scene)
local video = ktexp.VideoPlayer:create()
video:setAnchorPoint({x = 0, y = 0})
video:setContentSize({width = 480, height = 320})
)";

// Sets the file KITE_TEST_VIDEO names on `video`, adds it to the scene and
// plays it.
const char* const kAppVideoPlayFile = R"(
video:setFileName(os.getenv('KITE_TEST_VIDEO'))
scene:addChild(video)
video:play()
)";

typedef std::array<int, 3> AppVideoColour;

// The colour in the middle of a 480 x 320 screenshot, or -1s.
inline AppVideoColour appVideoMiddle(const std::string& path)
{
    Image* image = new Image();
    AppVideoColour colour = {-1, -1, -1};
    if (image->initWithImageFile(path) && image->getWidth() == 480 && image->getHeight() == 320) {
        const int bytes = image->hasAlpha() ? 4 : 3;
        const unsigned char* p = image->getData() + (160 * 480 + 240) * bytes;
        colour = {p[0], p[1], p[2]};
    }
    image->release();
    return colour;
}

} // namespace test
} // namespace kite
