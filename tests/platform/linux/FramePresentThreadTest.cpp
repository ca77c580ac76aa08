// A game in a window reads its frames back on a thread of its own where a
// core is left for it, and shows each frame before drawing the next where
// there is none: kite-app run as a game runs, pinned to a number of cores,
// on an X server of its own that takes shared memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/support/PrivateXServer.h"

namespace kite {
namespace {

using test::AppRun;
using test::TempFolder;
using test::runAppOnCores;
using test::usableCpus;

// Counts the process's threads named kite-present once 30 frames are drawn.
const char* const kPresentThreadGame = R"(
local director = kt.Director:getInstance()
local scene = kt.Scene:create()
scene:addChild(kt.Sprite:create())
director:runWithScene(scene)
local frames = 0
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames < 30 then
        return
    end
    release_print("present threads: " .. threadsNamed("kite-present"))
    io.stdout:flush()
    os.exit(0)
end, 0, false)
)";

TEST(FramePresentThreadTest, AWindowedGameReadsFramesBackBesideDrawingWhereACoreIsLeftForIt)
{
    test::PrivateXServer server(true);
    if (!server.isRunning())
        FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(test::kLuaThreadsNamed) + kPresentThreadGame);
    const struct
    {
        size_t cores;
        bool glThread;
        int presentThreads;
    } cases[] = {
        {2, true, 0}, // the main thread and the GL thread take both cores
        {2, false, 1},
        {3, true, 1},
        {4, true, 1},
    };
    for (const auto& c : cases) {
        if (c.cores > usableCpus().size())
            continue;
        const std::string name = std::to_string(c.cores) + (c.glThread ? " cores, a GL thread" : " cores, no GL thread");
        AppRun run = runAppOnCores(c.cores, {"--bundle", bundle.path(), "--documents", documents.path(), "--window",
                                             "--frames", "1000000", "--fixed-dt"},
                                   {"DISPLAY=" + server.display(), std::string("KITE_GL_THREAD=") + (c.glThread ? "1" : "0")});
        ASSERT_EQ(0, run.status) << name << "\n" << run.out << run.err;
        EXPECT_NE(std::string::npos,
                  run.out.find("[LUA-print] present threads: " + std::to_string(c.presentThreads) + "\n"))
            << name << "\n"
            << run.out;
    }
}

} // namespace
} // namespace kite
