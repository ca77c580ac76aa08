// os.exit in kite-app: from the start script, a frame's handler, the
// shutdown or a worker thread, it asks the main thread to end the run, which
// ends through the normal shutdown with the first status asked for; it does
// not return, and stopping the scripts is not reported as an error, also
// from a finalizer or a worker's receive function.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(ScriptExit, OsExitDoesNotReturnAndTheFirstStatusStands)
{
    struct Case
    {
        std::string name;
        std::string script;
        int status;
        const char* mustPrint; // null: nothing
        bool worker = false; // the run ends by a worker's exit
    };
    std::vector<Case> cases = {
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
         6, nullptr, true},
        {"a worker's receive function", R"lua(
local tm = dAre.ThreadManager:getInstance()
tm:startThread(1, 0)
local id = tm:getNewThread():getID()
tm:doStr(id, "function __DARE_RECEIVE__() os.exit(6) release_print('after the exit') end")
tm:sendStr(1, id, "x", function() release_print('after the exit') end)
)lua",
         6, nullptr, true},
    };
    // A finalizer the engine runs protected (each way a script installs
    // one), collected in the start script or inside a coroutine, with the
    // script's message handler or the engine's own.
    const struct
    {
        const char* name;
        const char* install; // gives f as the finalizer of a garbage object
    } finalizers[] = {
        {"newproxy", "getmetatable(newproxy(true)).__gc = f"},
        {"debug.setmetatable", "debug.setmetatable(newproxy(), {__gc = f})"},
        {"ffi.gc", "local ffi = require('ffi') ffi.gc(ffi.new('int[1]'), f)"},
        {"ffi.metatype", "local ffi = require('ffi') ffi.metatype(ffi.typeof('struct { int v; }'), {__gc = f})(1)"},
    };
    for (const auto& form : finalizers) {
        const std::string collect = std::string("local function f() os.exit(7) end ") + form.install
            + " collectgarbage('collect') release_print('after the exit')";
        cases.push_back({std::string("a finalizer of ") + form.name, collect, 7, nullptr});
        cases.push_back({std::string("a finalizer of ") + form.name + " in a coroutine",
                         "coroutine.wrap(function() " + collect + " end)() release_print('after the exit')", 7,
                         nullptr});
        cases.push_back({std::string("a finalizer of ") + form.name + " without a message handler",
                         "__G__TRACKBACK__ = nil " + collect, 7, nullptr});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", std::string(kScriptExitReporter) + c.script + "\n");
        // The worker's run ends by its exit, long before this many frames.
        AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames",
                             c.worker ? "1000000" : "3", "--fixed-dt"});
        const std::string output = run.out + run.err;
        EXPECT_EQ(c.status, run.status) << output;
        EXPECT_EQ(std::string::npos, output.find("after the exit")) << output;
        EXPECT_EQ(std::string::npos, output.find("reported")) << output;
        EXPECT_EQ(std::string::npos, output.find("LUA ERROR")) << output;
        EXPECT_EQ(std::string::npos, output.find("C++调用lua函数失败")) << output;
        EXPECT_EQ(std::string::npos, output.find("did not run to its end")) << output;
        if (c.mustPrint)
            EXPECT_NE(std::string::npos, output.find(c.mustPrint)) << output;
    }
}

TEST(ScriptExit, OsExitEndsTheRunThroughTheNormalShutdownWithItsStatus)
{
    const struct
    {
        const char* label;
        const char* script;
        int status;
        const char* expected;
    } cases[] = {
        // The script stops there; no frame follows.
        {"start script", "os.exit(3) release_print('os.exit returned')", 3, "kite-app: 0 frames drawn"},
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
        EXPECT_EQ(std::string::npos, run.out.find("os.exit returned")) << run.out;
    }
}

} // namespace test
} // namespace kite
