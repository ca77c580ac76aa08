// What a worker thread's Lua state may call in kite-app: engine objects are
// the main thread's, so there every engine function refuses with "... can
// only be called on the main thread" (the file utilities, the platform class
// bridge, the physics calls of values alone and the math globals excepted),
// however busy the main thread is, while everything the docs let a worker
// call answers; and a worker's schedules are added from its own state only.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {
namespace {

// Runs the start script in kite-app until it prints "[LUA-print] done ...",
// then ends the run (or lets the scripts end it: terminated false); the line
// found (and the run's output into out).
std::string appWorkerStatesRun(const std::string& script, std::string* out = nullptr, bool terminated = true)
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
    if (terminated)
        app.sendSignal(SIGTERM);
    EXPECT_EQ(0, app.finish()) << app.out() << app.err();
    EXPECT_EQ(std::string::npos, app.err().find("ERROR: AddressSanitizer")) << app.err();
    if (out)
        *out = app.out();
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
    EXPECT_EQ("[LUA-print] done LuaObjcBridge.callStaticMethod kt.PhysicsShape:getPolyonCenter "
              "kt.PhysicsShape:recenterPoints kt.PhysicsShapeCircle:calculateArea kt.PhysicsShapeCircle:calculateMoment "
              "kt.PhysicsShapePolygon:calculateArea kt.PhysicsShapePolygon:calculateMoment",
              line);
}

// What the docs let a worker call answers there: each check is a small real
// call, and those that raise or answer wrongly come back by name.
TEST(AppWorkerStates, EveryCallTheDocsAllowAWorkerAnswersThere)
{
    std::string out;
    const std::string line = appWorkerStatesRun(R"lua(
        worker:addTaskByStr([==[
            local tm = dAre.ThreadManager:getInstance()
            local function near(a, b) return math.abs(a - b) < 1e-4 end
            local square = {{x = 0, y = 0}, {x = 2, y = 0}, {x = 2, y = 2}, {x = 0, y = 2}}
            local checks = {
                {"release_print", function() release_print("worker " .. __DARE_THREAD_ID__ .. " prints") return true end},
                {"print", function() print("not shown") return true end},
                {"LuaObjcBridge", function()
                    local ok, code = LuaObjcBridge.callStaticMethod("NoSuchClass", "doIt", {n = 1})
                    return ok == false and code == -2
                end},
                {"cmsgpack", function() return cmsgpack.unpack(cmsgpack.pack({level = 3})).level == 3 end},
                {"cjson", function() return require("cjson").decode('{"a":[1,2]}').a[2] == 2 end},
                {"pack", function()
                    require("pack")
                    local _, n = string.unpack(string.pack(">I", 7), ">I")
                    return n == 7
                end},
                {"atomdict", function()
                    local handle = atomdict.new_handle({n = 5})
                    local n = atomdict.new(handle).n
                    atomdict.delete_handle(handle)
                    return n == 5
                end},
                {"snapshot", function() return type(snapshot()) == "table" end},
                {"LuaSocket", function() return type(require("socket").gettime()) == "number" end},
                {"kt.Crypto", function() return kt.Crypto:MD5("abc") == "900150983cd24fb0d6963f7d28e17f72" end},
                {"kt.HelperFunc", function() return kt.HelperFunc:getFileData("start/main.lua"):find("getNewThread") ~= nil end},
                {"kt.Common", function() return math.abs(kt.Common:getInstance():getTime() - os.time()) < 5 end},
                {"kt.FileUtils", function() return kt.FileUtils:getInstance():isFileExist("start/main.lua") end},
                {"dAre.ByteBuffer", function() local b = dAre.ByteBuffer:new(64) b:put("abc") return b:get() == "abc" end},
                {"dAre.StringBuffer", function() local b = dAre.StringBuffer:new(2) b:put("abc") return b:get() == "abc" end},
                {"dAre.LuaStringDict", function()
                    local d = dAre.LuaStringDict:new()
                    d:insert("k", "v")
                    return d:getValue("k") == "v"
                end},
                {"dAre.LuaStringArray", function()
                    local a = dAre.LuaStringArray:new()
                    a:insert("v")
                    return a:getValue(0) == "v"
                end},
                {"dAre.MapDict", function()
                    local m = dAre.MapDict:new()
                    m:insert("d", dAre.LuaStringDict:new())
                    return m:length() == 1
                end},
                {"dAre.MapArray", function()
                    local m = dAre.MapArray:new()
                    m:insert("a", dAre.LuaStringArray:new())
                    return m:length() == 1
                end},
                {"dAre.MapStringBuffer", function() local m = dAre.MapStringBuffer:new() m:add("b", 2) return m:length() == 1 end},
                {"dAre.TaskThread", function() return tm:getThreadByID(__DARE_THREAD_ID__):getID() == __DARE_THREAD_ID__ end},
                {"the physics shapes' calls of values", function()
                    local centre = kt.PhysicsShape:getPolyonCenter(square)
                    return near(kt.PhysicsShapeCircle:calculateArea(1), math.pi) and near(centre.x, 1)
                        and near(math.abs(kt.PhysicsShapePolygon:calculateArea(square)), 4)
                        and near(kt.PhysicsShapeCircle:calculateMoment(1, 1), 0.5)
                        and kt.PhysicsShapePolygon:calculateMoment(1, square) > 0
                        and #kt.PhysicsShape:recenterPoints(square) == 4
                end},
                {"mat4_* and vec3_cross", function()
                    local id = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
                    local v = mat4_transformVector(mat4_multiply(id, mat4_getInversed(id)), {x = 1, y = 2, z = 3, w = 1}, {})
                    local z = vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0})
                    return near(v.y, 2) and near(mat4_decompose(id, {}, nil, nil).scale.x, 1) and near(z.z, 1)
                end},
                {"KTPoint, KTRect and KTSize", function()
                    return KTPoint:new(1, 2).y == 2 and KTRect:new(0, 0, 3, 4).height == 4 and KTSize:new(5, 6).width == 5
                end},
                {"Lua's libraries", function()
                    return string.rep("a", 2) == "aa" and table.concat({1, 2}) == "12" and math.floor(1.5) == 1
                        and type(os.clock()) == "number" and io.type(io.stdout) == "file"
                        and coroutine.wrap(function() return 1 end)() == 1
                end},
            }
            local failed = {}
            for _, check in ipairs(checks) do
                local ok, answer = pcall(check[2])
                if not ok or answer ~= true then failed[#failed + 1] = check[1] .. ": " .. tostring(answer) end
            end
            tm:sendStr(__DARE_THREAD_ID__, 1, #checks .. " answered; failed: " .. table.concat(failed, "; "), nil)
        ]==])
    )lua",
                                                &out);
    EXPECT_EQ("[LUA-print] done 25 answered; failed: ", line);
    EXPECT_NE(std::string::npos, out.find("\n[LUA-print] worker 2 prints\n")) << out;
}

// A worker's task that holds cjson's buffer, which only its state's closing
// frees, and prints "state closed {"closed":<its id>}" as the state closes.
const std::string kHeldUntilTheStateCloses = R"lua(
            encoded = require("cjson").encode({closed = __DARE_THREAD_ID__})
            kept = newproxy(true)
            getmetatable(kept).__gc = function() release_print("state closed " .. encoded) end
)lua";

// At the game's end each worker still started is stopped and its state
// closed on its own thread, its finalizers run: one a manager forgot and one
// pausing between passes too. The worker holds cjson's buffer, which only the
// state's closing frees.
TEST(AppWorkerStates, TheEndClosesTheStatesOfTheWorkersLeftRunning)
{
    const std::string worker = "worker:addTaskByStr([[" + kHeldUntilTheStateCloses + R"lua(
            dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, "ready", nil)
        ]])
    )lua";
    const struct
    {
        const char* name;
        const char* script;
    } cases[] = {
        {"started", ""},
        {"forgotten by its manager", "tm:clean()"},
        // Set by the worker after its first task, so that this task runs first.
        {"pausing ten minutes between passes", "worker:addTaskByStr('tm = dAre.ThreadManager:getInstance() "
                                               "tm:getThreadByID(__DARE_THREAD_ID__):setTime(600000)')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ("[LUA-print] done ready", appWorkerStatesRun(worker + c.script, &out));
        EXPECT_NE(std::string::npos, out.find("\n[LUA-print] state closed {\"closed\":2}\n")) << out;
    }
}

// The running scene's exit and cleanup handlers run at the game's end before
// the workers stop, however the game ends: a last task given there to a
// running worker runs, reading a file through the engine a while later, whose
// files are still there; a worker started there is stopped too, its state
// closed (cjson's buffer it holds freed).
TEST(AppWorkerStates, TheScenesExitHandlersStillReachTheWorkers)
{
    const char* lastTask = R"lua(
        local found = dAre.ThreadManager:getInstance():getThreadByID(worker:getID())
        found:addTaskByStr([[
            require("socket").sleep(0.3)
            local read = kt.FileUtils:getInstance():getStringFromFile("start/main.lua")
            local what = read:find("registerScriptHandler", 1, true) and "its own script" or "nothing"
            release_print("last task in " .. __DARE_THREAD_ID__ .. " read " .. what)
        ]])
    )lua";
    const std::string newWorker = R"lua(
        local tm = dAre.ThreadManager:getInstance()
        tm:startThread(1, 0)
        tm:getNewThread():addTaskByStr([[)lua"
        + kHeldUntilTheStateCloses + "]])";
    const char* lastTaskDone = "\n[LUA-print] last task in 2 read its own script\n";
    const char* stateClosed = "\n[LUA-print] state closed {\"closed\":3}\n";
    const struct
    {
        const char* event;
        const char* atTheEnd;
        bool terminated; // else the scripts end the Director
        const char* expected;
    } cases[] = {
        {"exit", lastTask, true, lastTaskDone},
        {"cleanup", lastTask, true, lastTaskDone},
        {"exit", newWorker.c_str(), true, stateClosed},
        {"cleanup", newWorker.c_str(), true, stateClosed},
        {"cleanup", lastTask, false, lastTaskDone},
        {"exit", newWorker.c_str(), false, stateClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.terminated ? ", terminated: " : ", the Director ended: ") + c.expected);
        std::string script = std::string("local function atTheEnd()") + c.atTheEnd + "end\nlocal event = '"
            + c.event + R"lua('
            local scene = kt.Scene:create()
            scene:registerScriptHandler(function(e) if e == event then atTheEnd() end end)
            kt.Director:getInstance():runWithScene(scene)
            worker:addTaskByStr([[dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, "ready", nil)]])
        )lua";
        if (!c.terminated)
            script += R"lua(
                local printDone = __DARE_RECEIVE__
                function __DARE_RECEIVE__(...) printDone(...) kt.Director:getInstance():endToLua() end
            )lua";
        std::string out;
        EXPECT_EQ("[LUA-print] done ready", appWorkerStatesRun(script, &out, c.terminated));
        EXPECT_NE(std::string::npos, out.find(c.expected)) << out;
    }
}

// A worker still inside a task when the end has waited for it is left
// running, its state open, and the output says so. What the open state holds
// stays held; the worker lets go of its box of the manager before it loops,
// as the leak check of the sanitizer tree does not look into Lua's heap and
// would take the manager only that box holds for lost.
TEST(AppWorkerStates, AWorkerStillInATaskAtTheEndIsLeftRunning)
{
    std::string out;
    EXPECT_EQ("[LUA-print] done ready", appWorkerStatesRun(R"lua(
        worker:addTaskByStr([[
            kept = newproxy(true)
            getmetatable(kept).__gc = function() release_print("state closed") end
            dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, "ready", nil)
            collectgarbage()
            while true do end
        ]])
    )lua",
                                                           &out));
    EXPECT_NE(std::string::npos,
              out.find("\nerr: TaskThread id = 2 still runs a task at the engine's end: its state stays open\n"))
        << out;
    EXPECT_EQ(std::string::npos, out.find("state closed")) << out;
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
