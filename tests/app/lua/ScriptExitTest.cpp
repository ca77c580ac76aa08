// os.exit in kite-app: from the start script, a frame's handler or a worker
// thread, it asks the main thread to end the run, which ends through the
// normal shutdown with the status given.

#include <gtest/gtest.h>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

TEST(ScriptExit, OsExitEndsTheRunThroughTheNormalShutdownWithItsStatus)
{
    const struct
    {
        const char* label;
        const char* script;
        int status;
        const char* expected;
    } cases[] = {
        // The script goes on until it returns; no frame follows.
        {"start script", "os.exit(3) release_print('os.exit returned')", 3, "[LUA-print] os.exit returned"},
        {"true", "os.exit(true)", 0, "kite-app: 0 frames drawn"},
        {"false", "os.exit(false)", 1, "kite-app: 0 frames drawn"},
        {"a frame's handler",
         "local frames = 0\n"
         "kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
         "    frames = frames + 1 if frames == 3 then os.exit(4) end end, 0, false)",
         4, " frames drawn"},
        {"worker thread",
         "local tm = dAre.ThreadManager:getInstance() tm:startThread(1, 0)\n"
         "tm:doStr(tm:getNewThread():getID(), 'os.exit(5)')",
         5, " frames drawn"},
    };
    for (const auto& c : cases) {
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", std::string(c.script) + "\n");
        // Real time and a frame limit the run never reaches.
        AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"});
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.status, run.status) << run.out << run.err;
        EXPECT_NE(std::string::npos, run.out.find("applicationWillTerminate: ")) << run.out;
        EXPECT_NE(std::string::npos, run.out.find(c.expected)) << run.out;
    }
}

} // namespace test
} // namespace kite
