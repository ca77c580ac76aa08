// kite-app's os.exit, from the start script, a frame, the shutdown and a
// worker: it does not return, the first status asked for is the run's, and
// stopping the scripts is not reported as an error.

#include <gtest/gtest.h>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

namespace {

// Every script error would print a "reported" line.
const char* const kScriptExitReporter = R"(
function __G__TRACKBACK__(message) release_print("reported " .. tostring(message)) return message end
)";

// A scene whose cleanup, in the shutdown, runs CLEANUP; a frame function that
// runs FRAME on the second frame.
const char* const kScriptExitScene = R"(
local scene = kt.Scene:create()
scene:registerScriptHandler(function(event)
    if event == "cleanup" then
        release_print("cleanup runs")
        CLEANUP
    end
end)
kt.Director:getInstance():runWithScene(scene)
local frames = 0
kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 2 then FRAME end
end, 0, false)
)";

std::string scriptExitReplace(std::string text, const std::string& mark, const std::string& with)
{
    const size_t at = text.find(mark);
    return at == std::string::npos ? text : text.replace(at, mark.size(), with);
}

} // namespace

TEST(AppScriptExit, OsExitDoesNotReturnAndTheFirstStatusStands)
{
    const struct
    {
        const char* name;
        std::string script;
        int status;
        const char* mustPrint; // null: nothing
    } cases[] = {
        {"the start script", "os.exit(9) release_print('after the exit')", 9, nullptr},
        {"under pcall", "pcall(os.exit, 9) release_print('after the exit')", 9, nullptr},
        {"a frame, then the shutdown asks again",
         scriptExitReplace(scriptExitReplace(kScriptExitScene, "FRAME",
                                             "os.exit(true) release_print('after the exit')"),
                           "CLEANUP", "os.exit(false) release_print('after the exit')"),
         0, "[LUA-print] cleanup runs"},
        {"the shutdown asks first",
         scriptExitReplace(scriptExitReplace(kScriptExitScene, "FRAME", "local _ = 0"), "CLEANUP",
                           "pcall(os.exit, false) release_print('after the exit')"),
         1, "[LUA-print] cleanup runs"},
        {"a worker", R"lua(
local tm = dAre.ThreadManager:getInstance()
tm:startThread(1, 0)
tm:doStr(tm:getNewThread():getID(), "os.exit(6) release_print('after the exit')")
)lua",
         6, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", std::string(kScriptExitReporter) + c.script + "\n");
        // The worker's run ends by its exit, long before this many frames.
        AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames",
                             std::string(c.name) == "a worker" ? "1000000" : "3", "--fixed-dt"});
        const std::string output = run.out + run.err;
        EXPECT_EQ(c.status, run.status) << output;
        EXPECT_EQ(std::string::npos, output.find("after the exit")) << output;
        EXPECT_EQ(std::string::npos, output.find("reported")) << output;
        EXPECT_EQ(std::string::npos, output.find("LUA ERROR")) << output;
        EXPECT_EQ(std::string::npos, output.find("did not run to its end")) << output;
        if (c.mustPrint)
            EXPECT_NE(std::string::npos, output.find(c.mustPrint)) << output;
    }
}

} // namespace test
} // namespace kite
