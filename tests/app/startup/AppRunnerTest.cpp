// kite-app's run loop with a window and no frame limit: --screenshot saves
// the last frame drawn when the window is closed or a signal ends the run,
// and a lost display or window ends the run with status 4, whether the
// frames reach the window through shared memory or through the window
// surface; a write to a lost peer never ends it by a signal. Each window
// case runs the app on an Xvfb of its own.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "kite/platform/Image.h"
#include "tests/app/AppProcess.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/XEventSender.h"

namespace kite {
namespace test {
namespace {

// Every frame fills the view with a colour of its own, from the count of
// updates, and prints "drawn N" once it is drawn.
const char* const kAppRunnerFrameColours = R"(
local director = kt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(480, 320, 2)
local scene = kt.Scene:create()
local layer = kt.LayerColor:create({r = 0, g = 0, b = 0, a = 255})
scene:addChild(layer)
director:runWithScene(scene)
local n = 0
director:getScheduler():scheduleScriptFunc(function()
    n = n + 1
    layer:setColor({r = (n * 37) % 256, g = (n * 11) % 256, b = 200})
end, 0, false)
director:getEventDispatcher():addCustomEventListener('director_after_draw', function()
    release_print('drawn ' .. n)
end)
)";

struct AppRunnerEndCase
{
    const char* name;
    bool sharedMemory;
    bool closeWindow; // else SIGTERM
};

// The n of the last "drawn n" line, -1 for none.
int appRunnerLastDrawn(const std::vector<std::string>& lines)
{
    const std::string tag = "[LUA-print] drawn ";
    int last = -1;
    for (const std::string& line : lines) {
        if (line.compare(0, tag.size(), tag) == 0)
            last = std::stoi(line.substr(tag.size()));
    }
    return last;
}

TEST(AppRunner, AWindowWithoutAFrameLimitSavesItsLastFrameHoweverTheRunEnds)
{
    const AppRunnerEndCase cases[] = {
        {"window closed, shared memory", true, true},
        {"SIGTERM, shared memory", true, false},
        {"window closed, window surface", false, true},
        {"SIGTERM, window surface", false, false},
    };
    for (const AppRunnerEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateXServer server {c.sharedMemory, "640x480x24"};
        if (!server.isRunning())
            FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", kAppRunnerFrameColours);
        const std::string shot = documents.path() + "/last.png";

        AppProcess app;
        ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--window", "--screenshot", shot},
                              {"DISPLAY=" + server.display(), "KITE_CONTENT_SCALE=1", "KITE_DEVICE_KIND=phone"}));
        ASSERT_TRUE(app.waitForText("[LUA-print] drawn 20")) << app.out() << app.err();
        if (c.closeWindow) {
            std::unique_ptr<XEventSender> window = XEventSender::connect(server.display(), "Kite");
            ASSERT_NE(nullptr, window) << "no window named Kite on " << server.display();
            window->requestClose();
        } else {
            app.sendSignal(SIGTERM);
        }
        EXPECT_EQ(0, app.finish(20000)) << app.out() << app.err();
        EXPECT_NE(std::string::npos, app.out().find("kite-app: screenshot " + shot + ": saved\n")) << app.out();

        const int last = appRunnerLastDrawn(app.outLines());
        ASSERT_GE(last, 20) << app.out();
        Image* image = new Image();
        if (image->initWithImageFile(shot) && image->getWidth() == 480 && image->getHeight() == 320) {
            const int bytes = image->hasAlpha() ? 4 : 3;
            const unsigned char* centre = image->getData() + (160 * 480 + 240) * bytes;
            EXPECT_EQ((std::vector<int> {(last * 37) % 256, (last * 11) % 256, 200}),
                      (std::vector<int> {centre[0], centre[1], centre[2]}))
                << "frame " << last;
        } else {
            ADD_FAILURE() << shot << " is not a 480 x 320 picture";
        }
        image->release();
    }
}

// How the window goes away under the running game.
enum class AppRunnerLoss
{
    SERVER_KILLED, // the X server dies (SIGKILL)
    WINDOW_DESTROYED, // another client destroys the window
    OWNER_KILLED, // another client has the server close the game's connection (xkill)
};

struct AppRunnerLossCase
{
    const char* name;
    bool sharedMemory;
    AppRunnerLoss loss;
    // The scene's exit handler, which the shutdown runs, never returns.
    bool stuckShutdown;
};

TEST(AppRunner, ALostDisplayOrWindowEndsTheRunWithStatus4AndOneLine)
{
    const AppRunnerLossCase cases[] = {
        {"server killed, shared memory", true, AppRunnerLoss::SERVER_KILLED, false},
        {"window destroyed, shared memory", true, AppRunnerLoss::WINDOW_DESTROYED, false},
        {"owner killed, shared memory", true, AppRunnerLoss::OWNER_KILLED, false},
        {"server killed, window surface", false, AppRunnerLoss::SERVER_KILLED, false},
        {"window destroyed, window surface", false, AppRunnerLoss::WINDOW_DESTROYED, false},
        {"owner killed, window surface", false, AppRunnerLoss::OWNER_KILLED, false},
        {"server killed, shutdown stuck, shared memory", true, AppRunnerLoss::SERVER_KILLED, true},
        {"window destroyed, shutdown stuck, window surface", false, AppRunnerLoss::WINDOW_DESTROYED, true},
    };
    const std::string displayLost = "kite-app: the X display was lost (the X server went away or closed the connection)";
    const std::string windowLost = "kite-app: the window was destroyed by another X client";
    const std::string endsInOrder = "; the run ends\n";
    const std::string endsAtOnce = " and the run did not end within 5 s; it ends at once\n";
    for (const AppRunnerLossCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateXServer server {c.sharedMemory, "640x480x24"};
        if (!server.isRunning())
            FAIL() << "Xvfb did not start (scripts/setup.sh installs it)";
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        std::string script = kAppRunnerFrameColours;
        if (c.stuckShutdown)
            script += "scene:registerScriptHandler(function(event) if event == 'exit' then while true do end end end)\n";
        bundle.write("src/start/main.lua", script);

        // In the sanitized tree LeakSanitizer's count of the suppressions it
        // used would follow the one line.
        const char* leakOptions = std::getenv("LSAN_OPTIONS");
        AppProcess app;
        ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--window"},
                              {"DISPLAY=" + server.display(), "KITE_CONTENT_SCALE=1", "KITE_DEVICE_KIND=phone",
                               "LSAN_OPTIONS=" + std::string(leakOptions ? leakOptions : "") + ":print_suppressions=0"}));
        ASSERT_TRUE(app.waitForText("[LUA-print] drawn 20")) << app.out() << app.err();
        if (c.loss == AppRunnerLoss::SERVER_KILLED) {
            server.killNow();
        } else {
            std::unique_ptr<XEventSender> window = XEventSender::connect(server.display(), "Kite");
            ASSERT_NE(nullptr, window) << "no window named Kite on " << server.display();
            if (c.loss == AppRunnerLoss::WINDOW_DESTROYED)
                window->destroyWindow();
            else
                window->killOwner();
        }
        const auto lost = std::chrono::steady_clock::now();
        const int status = app.finish(30000);
        const auto took = std::chrono::steady_clock::now() - lost;

        // No abort, no core: the status the help names.
        EXPECT_EQ(0, app.endingSignal()) << app.err();
        EXPECT_EQ(4, status) << app.out() << app.err();
        const std::string line = c.loss == AppRunnerLoss::WINDOW_DESTROYED ? windowLost : displayLost;
        if (c.stuckShutdown) {
            // The watchdog ends what does not end.
            EXPECT_EQ(line + endsAtOnce, app.err());
            EXPECT_GE(took, std::chrono::milliseconds(4900));
        } else if (!c.sharedMemory && c.loss != AppRunnerLoss::WINDOW_DESTROYED && app.err() == line + endsAtOnce) {
            // A server that dies while Mesa's swap is on its way to it keeps
            // the GL thread in the driver: the watchdog ends the run.
        } else {
            // Out of the frame loop, its threads stopped in order.
            EXPECT_EQ(line + endsInOrder, app.err());
            EXPECT_NE(std::string::npos, app.out().find(" frames drawn, ")) << app.out();
        }
        EXPECT_LT(took, std::chrono::seconds(15));
    }
}

// A write to a peer that has gone fails and the run goes on to its end, with
// the status it would have had: here the standard output, whose reader goes
// before the run has written its last lines.
TEST(AppRunner, AWriteToALostPeerDoesNotEndTheRunByASignal)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", kAppRunnerFrameColours);
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "30",
                           "--fixed-dt"}));
    app.closeOutput();
    const int status = app.finish();
    EXPECT_EQ(0, app.endingSignal()) << app.err();
    EXPECT_EQ(0, status) << app.err();
}

} // namespace
} // namespace test
} // namespace kite
