// What a worker thread's Lua state may call in kite-app: engine objects are
// the main thread's, so there every engine function refuses with "... can
// only be called on the main thread" (the file utilities, the physics calls
// of values alone and the math globals excepted), however busy the main
// thread is; and a worker's schedules are added from its own state only.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {
namespace {

// Runs the start script in kite-app until it prints "[LUA-print] done ...",
// then ends the run; the line found.
std::string appWorkerStatesRun(const std::string& script)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"lua(
        local tm = dAre.ThreadManager:getInstance()
        function __DARE_RECEIVE__(from, to, text) release_print("done " .. text) end
        tm:startThread(1, 0)
        worker = tm:getNewThread()
    )lua" + script);
    AppProcess app;
    std::string found;
    EXPECT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"}));
    EXPECT_TRUE(app.waitForText("[LUA-print] done ", &found)) << app.out() << app.err();
    app.sendSignal(SIGTERM);
    EXPECT_EQ(0, app.finish()) << app.out() << app.err();
    EXPECT_EQ(std::string::npos, app.err().find("ERROR: AddressSanitizer")) << app.err();
    return found;
}

} // namespace

TEST(AppWorkerStates, NodesMadeInAWorkerWhileTheMainThreadRunsAreRefused)
{
    // The main thread makes and drops nodes every frame while the worker asks for 20000.
    const std::string line = appWorkerStatesRun(R"lua(
        local scene = kt.Scene:create()
        kt.Director:getInstance():runWithScene(scene)
        kt.Director:getInstance():getScheduler():scheduleScriptFunc(function()
            for i = 1, 200 do scene:addChild(kt.Node:create()) end
            scene:removeAllChildren()
        end, 0, false)
        worker:addTaskByStr([[
            local refused, first = 0
            for i = 1, 20000 do
                local ok, err = pcall(kt.Node.create, kt.Node)
                if not ok then refused, first = refused + 1, first or err end
            end
            dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, refused .. " " .. tostring(first), nil)
        ]])
    )lua");
    EXPECT_EQ("[LUA-print] done 20000 kt.Node:create can only be called on the main thread", line);
}

// Every function a worker reaches in the engine's tables, called with no
// arguments, refuses; what answers otherwise is listed (the file utilities
// and the worker's own classes are not called).
TEST(AppWorkerStates, EveryEngineFunctionOfAWorkerRefusesButTheCallsOfValues)
{
    const std::string line = appWorkerStatesRun(R"lua(
        worker:addTaskByStr([[
            local notCalled = {["kt.FileUtils"] = true, Crypto = true, HelperFunc = true, Common = true}
            local registry, seen, answered = debug.getregistry(), {}, {}
            local function sweep(t, label)
                if seen[t] then return end
                seen[t] = true
                for key, value in pairs(t) do
                    if type(key) == "string" and key:sub(1, 2) ~= "__" and key ~= ".collector" then
                        local class = registry[value]
                        if type(value) == "table" and type(class) == "string" then
                            if not notCalled[class] then sweep(value, class .. ":") end
                        elseif type(value) == "table" then
                            sweep(value, label .. key .. ".")
                        elseif type(value) == "function" then
                            local ok, err = pcall(value)
                            if ok or not tostring(err):find("can only be called on the main thread$") then
                                answered[#answered + 1] = label .. key
                            end
                        end
                    end
                end
            end
            for _, name in ipairs({"kt", "ktexp", "gl", "KTArray", "KTString", "ScriptHandlerMgr", "LuaObjcBridge"}) do
                sweep(_G[name], name .. ".")
            end
            sweep({kmGLPushMatrix = kmGLPushMatrix, kmGLPopMatrix = kmGLPopMatrix, kmGLLoadMatrix = kmGLLoadMatrix,
                   kmGLTranslatef = kmGLTranslatef, LuaLoadChunksFromZIP = kt.LuaLoadChunksFromZIP}, "")
            table.sort(answered)
            dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, table.concat(answered, " "), nil)
        ]])
    )lua");
    EXPECT_EQ("[LUA-print] done kt.PhysicsShape:getPolyonCenter kt.PhysicsShape:recenterPoints "
              "kt.PhysicsShapeCircle:calculateArea kt.PhysicsShapeCircle:calculateMoment "
              "kt.PhysicsShapePolygon:calculateArea kt.PhysicsShapePolygon:calculateMoment",
              line);
}

// The main state cannot hand a worker a schedule (the function would be
// called in the worker's state, where it is not); the worker's own state can.
TEST(AppWorkerStates, SchedulesAreAddedFromTheWorkersOwnStateOnly)
{
    const std::string line = appWorkerStatesRun(R"lua(
        local ok, err = pcall(worker.addSchedule, worker, function() end)
        worker:addTaskByStr("fromMain = " .. string.format("%q", tostring(ok) .. " " .. tostring(err)))
        worker:addTaskByStr([[
            local tm = dAre.ThreadManager:getInstance()
            local self = tm:getThreadByID(__DARE_THREAD_ID__)
            local id
            id = self:addSchedule(function()
                self:removeSchedule(id)
                tm:sendStr(__DARE_THREAD_ID__, 1, fromMain .. "; own schedule " .. id .. " ran", nil)
            end)
        ]])
    )lua");
    EXPECT_EQ("[LUA-print] done false TaskThread:addSchedule can only be called in the Lua state of worker 2; "
              "own schedule 1 ran",
              line);
}

} // namespace test
} // namespace kite
