#pragma once
// What the video tests of kite-app share: the start of their games' scripts
// and FFmpeg's command line (FFmpegCommand.h), which writes their clips at
// test time.

#include "tests/support/FFmpegCommand.h"

#include <string>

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

} // namespace test
} // namespace kite
