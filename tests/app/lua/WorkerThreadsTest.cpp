// Lua worker threads from the scripts' side: the pool, running strings on
// workers, data messages and replies between the main state and workers and
// between workers (zero bytes included), schedules, the error of a worker
// without a receive function, the binding error texts, and stopping: close
// waits for the worker it removes, which runs what was queued on it, frees
// its state and queue and leaves the registries, while clean and destroy
// leave the workers they forget running for their objects; a worker that has
// ended refuses work. The bound on workers, and file access
// from workers while the main thread changes the search paths.

#include "tests/app/AppProcess.h"
#include "app/dare/LuaStackArray.h"
#include "app/dare/MainThreadTask.h"
#include "app/dare/MapArray.h"
#include "app/dare/MapStateStack.h"
#include "app/dare/TaskQueueArray.h"
#include "app/dare/TaskThread.h"
#include "app/dare/ThreadManager.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/lua/WorkerModuleRegister.h"
#include "kite/platform/FileUtils.h"
#include "tests/scripting/lua/LuaBindingCases.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/convert/LuaTypeMaps.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>
#include <string>
#include <thread>
#include <typeinfo>

namespace kite {
namespace test {

namespace {

// What the main state needs: module "dAre" and a receive function that
// records every message ("from to text" in got[]), answering "main:" .. text.
class WorkerThreads : public testing::Test
{
protected:
    // The worker modules' setup function is installed before any test starts a worker, because a
    // worker's state is made from it. The Lua chunk then defines the globals the tests share: TM,
    // got and startWorker, which starts one waiting worker and takes it out at once so that it can
    // be found by id.
    void SetUp() override
    {
        lua_State* L = lua.state();
        // The register functions run with the globals table on the stack, and lua_settop(L, 0)
        // clears it and any leftovers afterwards.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kite_luastringarray(L);
        register_all_kite_luastringdict(L);
        register_all_kite_maparray(L);
        register_all_kite_threadmanager(L);
        register_all_kite_taskthread(L);
        lua_settop(L, 0);
        // What the game's start installs: the workers' states get the worker modules.
        TaskThread::setStateSetup(&dare::registerWorkerModules);
        defineLuaProbe(lua);
        // The receive function's return value is what a sender's reply function gets, so a message
        // to the main state is both recorded in got and answered. A failure here stops the test
        // before its body runs.
        ASSERT_EQ("", lua.run(R"lua(
            TM = dAre.ThreadManager:getInstance()
            got = {}
            function __DARE_RECEIVE__(from, to, text)
                got[#got + 1] = from .. " " .. to .. " " .. text
                return "main:" .. text
            end
            -- Starts one worker and returns its id.
            function startWorker()
                assert(TM:startThread(1, 0))
                return TM:getNewThread():getID()
            end
        )lua"));
    }

    void TearDown() override
    {
        // destroy leaves started workers running: close those still found
        // by id first (the ids of this process run up to a new last one).
        testing::internal::CaptureStdout();
        // Starting one more worker reveals the highest pool id so far. The loop begins at 2
        // because id 1 is the main state, and it skips ids the manager no longer finds. close
        // comes before destroy because after destroy a new manager would not know these workers.
        lua.run(R"lua(
            local tm = dAre.ThreadManager:getInstance()
            tm:startThread(1, 0)
            local last = tm:getNewThread():getID()
            for id = 2, last do
                if tm:getThreadByID(id) then tm:close(id) end
            end
            tm:destroy()
        )lua");
        testing::internal::GetCapturedStdout();
        // A last pass takes what the closed workers still sent to the main state, so it is not
        // left for the next test. It has to happen here, while the harness and its Lua state still
        // exist.
        MainThreadTask::getInstance()->doTask();
    }

    // Runs passes of the main state's queue until the Lua expression is
    // true; false after ten seconds.
    bool waitUntil(const std::string& expression)
    {
        // A steady clock keeps the ten seconds independent of changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Messages and replies for the main state sit in a queue until a pass runs on this
            // thread. Without this call the expression could wait for them until the deadline.
            MainThreadTask::getInstance()->doTask();
            // Only the text "true" counts, so the expression must be a real comparison: a number
            // or a string that Lua would treat as true does not end the wait.
            if (lua.eval(expression) == "true")
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    // A member of the fixture, so it is destroyed only after TearDown, whose Lua chunk and last
    // queue pass still need it.
    LuaTestHarness lua;
};

} // namespace

// The cases are steps of one story and must stay in this order: later ones use the globals t, u
// and v set by earlier ones and the counts they left behind.
TEST_F(WorkerThreads, PoolHandsOutConsecutiveIdsAndCountsWaitingAndWorkingApart)
{
    // allCount gives the waiting workers only: three started give "3 0", and taking one gives "2
    // 1". The 5 passed to startThread comes back from the worker's getTime. Counts of 0 and -3
    // succeed without making a worker, the unknown id 999 is refused by each of the four calls,
    // and a pool with none waiting answers nil.
    expectLuaCases(lua, {
                            {"return TM == dAre.ThreadManager:getInstance()", "true"},
                            {"return TM ~= dAre.ThreadManager:new() and dAre.ThreadManager:new():workCount()", "0"},
                            {"return TM:startThread(0, 0) and TM:startThread(-3, 0) and TM:allCount()", "0"},
                            {"first = TM:startThread(3, 5) return TM:allCount() .. ' ' .. TM:workCount()", "3 0"},
                            {"t = TM:getNewThread() return TM:allCount() .. ' ' .. TM:workCount() .. ' ' .. t:getTime()", "2 1 5"},
                            {"return TM:getThreadByID(t:getID()) == t", "true"},
                            // Waiting workers are not found by id; the next two come in id order.
                            {"return TM:getThreadByID(t:getID() + 1)", "nil"},
                            {"u, v = TM:getNewThread(), TM:getNewThread() return u:getID() - t:getID() .. ' ' .. v:getID() - t:getID()", "1 2"},
                            {"return TM:getNewThread()", "nil"},
                            {"return __DARE_THREAD_ID__", "nil"},
                            {"return TM:doStr(999, 'x') or TM:doFile(999, 'x') or TM:close(999) or TM:sendStr(1, 999, 'x', nil)", "false"},
                            {"return TM:sendStr(1, 1, 'to myself', nil)", "true"},
                            {"return TM:clean() and TM:workCount() .. ' ' .. TM:allCount()", "0 0"},
                            // clean leaves them running: their own objects stop them.
                            {"local stopped = t:destroy() == t and u:destroy() == u and v:destroy() == v "
                             "t, u, v = nil collectgarbage() return stopped",
                             "true"},
                            {"return dAre.TaskThread:new():getID()", "0"},
                        });
    // The message was queued before clean and no pass has run since, so this also shows that clean
    // leaves the main state's queue alone.
    EXPECT_TRUE(waitUntil("got[1] == '1 1 to myself'"));
}

// Checks two things about a worker's queue: strings run in the order they were given, with work
// added by a task going behind what is already there, and text passes both ways with its zero
// bytes intact.
TEST_F(WorkerThreads, StringsRunOnTheWorkerInOrderAndMessagesCarryZeroBytesBothWays)
{
    // The tasks build the variable "order" one letter at a time, so the text sent back shows who
    // ran before it was sent. The inner chunks are in long brackets, where "\0" stays two
    // characters until the worker compiles them.
    ASSERT_EQ("", lua.run(R"lua(
        id = startWorker()
        -- The worker's receive function echoes what it got, with a zero byte
        -- and its own id; a string task queues another on its own worker.
        TM:doStr(id, [[
            order = "a"
            function __DARE_RECEIVE__(from, to, text) return text .. "\0" .. __DARE_THREAD_ID__ end
            dAre.ThreadManager:getInstance():doStr(__DARE_THREAD_ID__,
                "order = order .. 'c' dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, order, nil)")
        ]])
        TM:doStr(id, "order = order .. 'b'")
        TM:doStr(id, [[dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, order, nil)]])
        replies = {}
        TM:sendStr(1, id, "x\0y", function(reply) replies[#replies + 1] = reply end)
    )lua"));
    // Both messages and the reply have to be in before anything is compared; they travel
    // separately.
    ASSERT_TRUE(waitUntil("#got == 2 and #replies == 1")) << lua.eval("got[1]");
    // a, b and the send run first; c was queued by the first task, behind
    // them, and still runs in the same pass.
    EXPECT_EQ(lua.eval("id .. ' 1 ab'"), lua.eval("got[1]"));
    // The third letter comes from the string that the first task queued on its own worker, and it
    // is sent in a message of its own.
    EXPECT_EQ(lua.eval("id .. ' 1 abc'"), lua.eval("got[2]"));
    // The text went out as x, zero, y; the worker added another zero and its id.
    EXPECT_EQ(lua.eval("'x\\0y\\0' .. id"), lua.eval("replies[1]"));
    // Measures the reply inside Lua, so it does not depend on how text is handed to C++. For the
    // id 2 the reply has 5 bytes (x, zero, y, zero, 2), and 5 - 1 + 1 is 5; a reply cut at its
    // first zero would give 1.
    EXPECT_EQ("5", lua.eval("#replies[1] - #tostring(id) + 1"));
}

// A reply function is held in the Lua registry while its answer is on the way. This test counts
// those entries before and after, so one that is never released shows up as a difference.
TEST_F(WorkerThreads, ReplyFunctionsAreReleasedOnceAnswered)
{
    // "before" is taken before the first send. The last send goes to an id that does not exist: it
    // answers false, no reply will ever come, and its function must be released all the same.
    ASSERT_EQ("", lua.run(R"lua(
        function refs()
            local n = 0
            for _ in pairs(debug.getregistry().toluafix_refid_function_mapping or {}) do n = n + 1 end
            return n
        end
        before = refs()
        id = startWorker()
        TM:doStr(id, "function __DARE_RECEIVE__(from, to, text) return text end")
        answers = 0
        for i = 1, 50 do TM:sendStr(1, id, "q", function() answers = answers + 1 end) end
        lost = TM:sendStr(1, 999, "q", function() end)
    )lua"));
    // The capture only keeps the output of the fifty exchanges out of the test's log; its text is
    // not examined.
    testing::internal::CaptureStdout();
    const bool answered = waitUntil("answers == 50");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered);
    // Read as the answer of the failed send and then the growth of the registry: 50 answered
    // functions and 1 refused one must leave 0 entries behind.
    EXPECT_EQ("false 0", lua.eval("tostring(lost) .. ' ' .. refs() - before"));
}

// Three file tasks are queued, the first for a file that does not exist. The two that follow must
// still run, one given through the manager and one through the worker object.
TEST_F(WorkerThreads, FileTasksRunOnTheWorkerAndMissingFilesAreReported)
{
    // The folder has to outlive the wait below, because the worker opens the script at some later
    // moment, not when the task is queued.
    TempFolder folder;
    const std::string script = folder.write("task.lua", "dAre.ThreadManager:getInstance():sendStr("
                                                        "__DARE_THREAD_ID__, 1, 'file ran', nil)\n");
    ASSERT_EQ("", lua.run("id = startWorker()"));
    // Capturing starts before the tasks are queued, or the worker could print its report too early
    // to be seen.
    testing::internal::CaptureStdout();
    ASSERT_EQ("", lua.run("TM:doFile(id, '" + folder.path() + "/missing.lua') TM:doFile(id, '" + script + "')"
                                                                                                          " TM:getThreadByID(id):addTaskByFile('"
                          + script + "')"));
    // Two messages mean that both good tasks ran; the missing file sends none.
    const bool ran = waitUntil("#got == 2");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ran);
    EXPECT_EQ(lua.eval("id .. ' 1 file ran'"), lua.eval("got[2]"));
    // The report must carry the path as it was given to doFile.
    EXPECT_NE(std::string::npos, out.find("cannot read script file " + folder.path() + "/missing.lua")) << out;
}

// Runs two exchanges side by side: worker a asks worker b and passes the answer on, while the main
// state asks a, which never defines a receive function.
TEST_F(WorkerThreads, WorkersSendToEachOtherAndRepliesReachTheSender)
{
    // b gets its receive function before a is told to write to it, so a's question can only land
    // behind that definition in b's queue. string.format puts b's id in place of %d. The reply
    // function runs in a's state, where __DARE_THREAD_ID__ is a's own id.
    ASSERT_EQ("", lua.run(R"lua(
        a = startWorker()
        b = startWorker()
        TM:doStr(b, [[function __DARE_RECEIVE__(from, to, text) return "b saw " .. text .. " from " .. from end]])
        -- Worker a asks b; its reply function hands the answer to the main state.
        TM:doStr(a, string.format([[
            local tm = dAre.ThreadManager:getInstance()
            tm:getThreadByID(__DARE_THREAD_ID__):sendStr(%d, "q\0", function(reply)
                tm:sendStr(__DARE_THREAD_ID__, 1, "a got " .. reply, nil)
            end)
        ]], b))
        -- The main state asks a, which has no receive function of its own.
        TM:sendStr(1, a, "hello", function(reply) mainReply = reply end)
    )lua"));
    // Waits for both exchanges, since neither depends on the other and they may finish in either
    // order.
    ASSERT_TRUE(waitUntil("#got == 1 and mainReply ~= nil"));
    // The message comes from a, not from b, because a's reply function sent it. The text inside
    // names a again, as the sender that b saw, and the zero byte has survived both hops.
    EXPECT_EQ(lua.eval("a .. ' 1 a got b saw q\\0 from ' .. a"), lua.eval("got[1]"));
    // A worker without __DARE_RECEIVE__ still answers: with Lua's error.
    EXPECT_NE(std::string::npos, lua.eval("mainReply").find("attempt to call a nil value")) << lua.eval("mainReply");
}

// The failed call must be printed by the worker and still be answered. Without the answer the
// sender's function would never run and the wait here would time out.
TEST_F(WorkerThreads, MissingReceiveFunctionPrintsTheCallFailure)
{
    ASSERT_EQ("", lua.run("id = startWorker()"));
    // Opened before the send and closed after the reply, so the lines printed between the two fall
    // inside the capture.
    testing::internal::CaptureStdout();
    ASSERT_EQ("", lua.run("TM:sendStr(1, id, 'anyone?', function(reply) answered = true end)"));
    const bool answered = waitUntil("answered == true");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(answered);
    EXPECT_NE(std::string::npos, out.find("7\n")) << out;
    EXPECT_NE(std::string::npos, out.find("err3: C++调用lua函数失败，ret ＝ 2\n")) << out;
}

// Two schedules on one worker write to a shared log, which then shows their order within a pass,
// the effect of removing one from inside its own call, and that the other goes on.
TEST_F(WorkerThreads, SchedulesRunOldestFirstWithTheTimeEveryPassUntilRemoved)
{
    // Passes one and two log "12" each. In the third, s1 logs "1", removes itself (true, then
    // false for the second try) and s2 still logs its "2". That makes seven entries; passes four
    // and five add a "2" each, and at nine s2 removes itself and reports. s1 and s2 are declared
    // before the functions so that each can refer to its own handle.
    ASSERT_EQ("", lua.run(R"lua(
        id = startWorker()
        TM:doStr(id, [[
            local tm = dAre.ThreadManager:getInstance()
            local self = tm:getThreadByID(__DARE_THREAD_ID__)
            local log, passes = {}, 0
            local s1, s2
            s1 = self:addSchedule(function(now)
                passes = passes + 1
                log[#log + 1] = "1"
                if passes == 3 then
                    local removed = self:removeSchedule(s1)
                    local again = self:removeSchedule(s1)
                    log[#log + 1] = tostring(removed) .. tostring(again)
                end
            end)
            s2 = self:addSchedule(function(now)
                log[#log + 1] = type(now) == "number" and now > 1e9 and "2" or "?"
                if #log >= 9 then
                    self:removeSchedule(s2)
                    tm:sendStr(__DARE_THREAD_ID__, 1, s1 .. s2 .. self:addSchedule(42) .. " " .. table.concat(log), nil)
                end
            end)
        ]])
    )lua"));
    ASSERT_TRUE(waitUntil("#got == 1"));
    // The "120" is three values joined: handle 1, handle 2, and the 0 that addSchedule gives for
    // 42, which is not a function. The rest is the log.
    EXPECT_EQ(lua.eval("id .. ' 1 120 12121truefalse222'"), lua.eval("got[1]"));
}

// Fixes the error texts of both bindings and then the behaviour of worker objects that were made
// by hand instead of by the pool.
TEST_F(WorkerThreads, BindingErrorsNameTheMethodAndItsCount)
{
    // The reported count leaves out the object itself. len stops at a zero byte, so 'ab\0cd' has
    // length 2, and the number 12345 is measured as its five digits. The ids from 100000 on are
    // far above the consecutive ones the pool gives out, so the two kinds do not meet here. A
    // second create answers false and the first id stays.
    expectLuaCases(lua, {
                            {"return TM:sendStr(1, 1, 'x')", "error: ThreadManager:sendStr has wrong number of arguments: 3, was expecting 4 \n"},
                            {"return dAre.ThreadManager:getInstance(1)", "error: ThreadManager:getInstance has wrong number of arguments: 1, was expecting 0\n "},
                            {"return TM:startThread('many', 0)", "error: invalid arguments in function 'lua_kite_threadmanager_ThreadManager_startThread'"},
                            {"return TM:sendStr('me', 1, 'x', nil)", "error: invalid arguments in function 'lua_kite_threadmanager_ThreadManager_sendStr'"},
                            {"return TM:getThreadByID({})", "error: invalid arguments in function 'lua_kite_threadmanager_ThreadManager_getThreadByID'"},
                            {"return dAre.ThreadManager.workCount({})", "error: invalid arguments in function 'lua_kite_threadmanager_ThreadManager_workCount'"},
                            {"return dAre.TaskThread.getID(TM)", "error: invalid arguments in function 'lua_kite_taskthread_TaskThread_getID'"},
                            {"return dAre.TaskThread:new():setData(1, 2, 'x')", "error: TaskThread:setData has wrong number of arguments: 3, was expecting 4 \n"},
                            {"return dAre.TaskThread:new():sendStr({}, 'x', nil)", "error: invalid arguments in function 'lua_kite_taskthread_TaskThread_sendStr'"},
                            {"return dAre.TaskThread:new():create(2)", "error: TaskThread:create has wrong number of arguments: 1, was expecting 2 \n"},
                            // A worker object without a queue takes work and drops it.
                            {"local t = dAre.TaskThread:new() return t:addSchedule(print) .. ' ' .. tostring(t:removeSchedule(1))", "0 false"},
                            {"local t = dAre.TaskThread:new() return t:addTaskByStr('x') == t and t:setTime(7):getTime()", "7"},
                            {"return TM:len('ab\\0cd') .. ' ' .. TM:len('') .. ' ' .. TM:len(12345)", "2 0 5"},
                            // A worker object is created once; a running worker keeps its state.
                            {"local t = dAre.TaskThread:new() return tostring(t:create(100000, 0)) .. tostring(t:create(100001, 0)) .. t:getID()", "truefalse100000"},
                            {"TM:startThread(1, 0) local t = TM:getNewThread() return tostring(t:create(100002, 0)) .. ' ' .. tostring(TM:close(t:getID()))", "false true"},
                        });
}

// Work queued before close must all run; work offered afterwards must be refused without leaving a
// reply function behind. A second worker, stopped by its own object instead of by the manager,
// checks the refusal for an id that the manager still knows.
TEST_F(WorkerThreads, CloseRunsEverythingQueuedBeforeItAndEndedWorkersRefuseWork)
{
    // Both counts of this test start in this chunk: refs() counts the reply functions held in the
    // registry, and the worker's "ran" counts the work done. "ready" is sent by the worker's first
    // task, so its arrival shows that ran and the receive function are in place.
    ASSERT_EQ("", lua.run(R"lua(
        function refs()
            local n = 0
            for _ in pairs(debug.getregistry().toluafix_refid_function_mapping or {}) do n = n + 1 end
            return n
        end
        -- 50 ms between passes: the work below reaches the worker while it waits.
        assert(TM:startThread(1, 50))
        t = TM:getNewThread()
        id = t:getID()
        TM:doStr(id, [[
            ran = 0
            function __DARE_RECEIVE__(from, to, text) ran = ran + 1 return text end
            dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, "ready", nil)
        ]])
    )lua"));
    ASSERT_TRUE(waitUntil("got[1] ~= nil"));
    testing::internal::CaptureStdout();
    // Each round adds three to "ran": one string through the manager, one through the object and
    // one message, so 100 rounds give 300. "before" is taken after close, when replies may still
    // be waiting to be delivered, and the table is filled from left to right, so its last entry
    // measures just what the four late calls left behind.
    ASSERT_EQ("", lua.run(R"lua(
        replies = 0
        for i = 1, 100 do
            TM:doStr(id, "ran = ran + 1")
            t:addTaskByStr("ran = ran + 1")
            TM:sendStr(1, id, "q", function() replies = replies + 1 end)
        end
        TM:doStr(id, "dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, 'ran ' .. ran, nil)")
        closed = TM:close(id)
        before = refs()
        late = {TM:doStr(id, "x"), TM:sendStr(1, id, "x", function() end), t:addTaskByStr("x") == t,
                t:setData(1, id, "x", function() end) == t, refs() - before}
    )lua"));
    // close waited for the worker: everything it ran has been sent back.
    const bool all = waitUntil("got[2] ~= nil and replies == 100");
    // An id whose loop ended but that stays in the work map (stopped by its
    // own destroy) refuses work too, instead of taking it into a dead queue.
    ASSERT_EQ("", lua.run("stopped = TM:getThreadByID(startWorker()) stopped:destroy()"));
    // The id is still to be had from the object after destroy, and it is the key for the queue
    // lookup below.
    const int stopped = std::stoi(lua.eval("stopped:getID()"));
    // The worker's loop ends on its own thread, so the test polls until its queue has left the
    // registry. Offering work earlier could find a queue that still takes it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TaskQueueArray::getInstance()->get(stopped) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    const std::string refused = lua.eval("tostring(TM:doStr(stopped:getID(), 'x')) .. ' ' .. "
                                         "tostring(TM:sendStr(1, stopped:getID(), 'x', nil)) .. ' ' .. TM:workCount()");
    // The capture is closed before the first fatal assertion, so a failure cannot leave the output
    // redirected for the tests that follow.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(all) << lua.eval("got[2]") << " " << lua.eval("replies");
    EXPECT_EQ("true", lua.eval("closed"));
    EXPECT_EQ(lua.eval("id .. ' 1 ran 300'"), lua.eval("got[2]"));
    // The manager answers false for an id it has removed. The object's own methods return the
    // object as usual, so a script sees no difference there, and only the printed line tells of
    // the refusal.
    EXPECT_EQ("false false true true 0", lua.eval("table.concat({tostring(late[1]), tostring(late[2]), "
                                                  "tostring(late[3]), tostring(late[4]), late[5]}, ' ')"));
    // The 1 is the stopped worker, which still counts as working because nobody closed it through
    // the manager.
    EXPECT_EQ("false false 1", refused);
    const std::string closedId = lua.eval("id");
    // The third line names addTaskByStr although the script called doStr: for an id still in the
    // work map the manager passes the string to the worker object, which does the refusing.
    for (const std::string& refusal : {"addTaskByStr() id = " + closedId, "setData() id = " + closedId,
                                       "addTaskByStr() id = " + std::to_string(stopped)})
        EXPECT_NE(std::string::npos, out.find("err: TaskThread::" + refusal + ": the worker takes no more work\n"))
            << refusal << "\n"
            << out;
}

// Walks up to the limit on workers, past it and back below it. The starts are all or nothing: a
// call that asks for more than there is room for must leave the count of waiting workers as it
// was.
TEST_F(WorkerThreads, StartThreadStopsAtTheBoundAndAFailedCallMakesNoWorker)
{
    const int bound = TaskThread::kMaxWorkers;
    // Workers that exist already count towards the limit, so the test works with the room that is
    // left and not with the limit itself.
    const int room = bound - TaskThread::existingWorkers();
    // The steps below use room - 1 and room - 2 as counts of real workers, so there must be more
    // than two places.
    ASSERT_GT(room, 2);
    // eval takes an expression, so statements are handed to probe as a string. The brackets with
    // two equal signs allow plain long brackets inside the code.
    auto chunk = [&](const std::string& code) { return lua.eval("probe([==[" + code + "]==])"); };
    auto startThread = [&](long long count) {
        return chunk("return tostring(TM:startThread(" + std::to_string(count) + ", 0)) .. ' ' .. TM:allCount()");
    };
    // The number of waiting workers once all places but one are taken.
    const std::string full = std::to_string(room - 1);
    testing::internal::CaptureStdout();
    // The steps run in the order written, since braced initialisers are evaluated left to right.
    // With room 10: 11 and 2147483647 are refused, 9 succeed, 2 more are refused because one place
    // is left, and the object "spare" takes that one. Two more attempts fail; closing a worker
    // leaves 8 waiting and frees a place, which the last call fills to make 9. "spare" is a
    // global, so the garbage collector cannot take it in between.
    const std::vector<std::string> results = {
        startThread(room + 1),
        startThread(2147483647),
        startThread(room - 1),
        startThread(2),
        // A worker made by hand takes the last place; then nothing more is made.
        chunk("spare = dAre.TaskThread:new() return spare:create(1000000, 0)"),
        startThread(1),
        chunk("return dAre.TaskThread:new():create(1000001, 0)"),
        // A closed worker gives its place back.
        chunk("return tostring(TM:close(TM:getNewThread():getID())) .. ' ' .. TM:allCount()"),
        startThread(1),
    };
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ((std::vector<std::string> {"false 0", "false 0", "true " + full, "false " + full, "true",
                                         "false " + full, "false", "true " + std::to_string(room - 2),
                                         "true " + full}),
              results);
    // The number before this text differs between the two messages, so it is added at each use.
    const std::string limit = " workers exist, at most " + std::to_string(bound) + " may\n";
    // The first refusal came when only the earlier workers existed, bound - room of them. The
    // second came with every place taken, so it reports the bound itself.
    for (const std::string& line :
         {"err: ThreadManager::startThread() count = " + std::to_string(room + 1) + ": " + std::to_string(bound - room) + limit,
          "err: TaskThread::create() id = 1000001: " + std::to_string(bound) + limit})
        EXPECT_NE(std::string::npos, out.find(line)) << line << out;
}

// Three workers look up and read files by bare name while this thread keeps changing the list and
// the cache those lookups use. A race would show as a wrong path, wrong contents or a crash.
TEST_F(WorkerThreads, WorkersResolveAndReadFilesWhileTheMainThreadChangesTheSearchPaths)
{
    FileUtils* files = FileUtils::getInstance();
    // The file helper is one object for the whole process, so its paths are kept here and put back
    // at the end.
    const std::vector<std::string> savedPaths = files->getSearchPaths();
    TempFolder folder;
    // Each file's contents follow from its name, n3.txt holding v3, so a worker can tell when it
    // was given the wrong file.
    for (int i = 1; i <= 8; ++i)
        folder.write("data/n" + std::to_string(i) + ".txt", "v" + std::to_string(i));
    // Adds one to a global of the worker's state; five file tasks therefore leave 5, which the
    // worker sends with its report.
    folder.write("data/task.lua", "fileTasks = (fileTasks or 0) + 1\n");
    const std::vector<std::string> basePaths = {folder.path() + "/data/"};
    files->setSearchPaths(basePaths);

    // Each worker reads every file through the search many times (its file
    // tasks too), and reports the reads that came out wrong.
    ASSERT_EQ("", lua.run(R"lua(
        workers = {startWorker(), startWorker(), startWorker()}
        for _, id in ipairs(workers) do
            for i = 1, 5 do TM:doFile(id, "task.lua") end
            TM:doStr(id, [[
                local files = kt.FileUtils:getInstance()
                local wrong = {}
                for round = 1, 40 do
                    for i = 1, 8 do
                        local name = "n" .. i .. ".txt"
                        local path = files:fullPathForFilename(name)
                        if files:getStringFromFile(name) ~= "v" .. i or path:sub(-#name) ~= name
                            or not files:isFileExist(name) or #files:getSearchPaths() < 1 then
                            wrong[#wrong + 1] = name .. "=" .. path
                        end
                    end
                end
                dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1,
                    (fileTasks or 0) .. " " .. table.concat(wrong, ","), nil)
            ]])
        end
    )lua"));
    // Meanwhile the main thread adds paths, empties the cache and sets the
    // paths anew, as updates and new workers do.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int changes = 0;
    // Goes on changing paths until all three reports are in or twenty seconds have passed.
    while (lua.eval("#got") != "3" && std::chrono::steady_clock::now() < deadline) {
        // Cycles through four folder names, extra0 to extra3, that this test never creates. A
        // lookup has to pass over them and still find the file under data/.
        files->addSearchPath(folder.path() + "/extra" + std::to_string(changes % 4), changes % 2 == 0);
        // With the cache emptied, the next lookup has to go through the search paths again instead
        // of reusing an earlier answer.
        files->purgeCachedEntries();
        // Every eighth round sets the list back to the one real path, so it cannot keep growing
        // while the workers run.
        if (++changes % 8 == 0)
            files->setSearchPaths(basePaths);
        // The main thread's own lookup must stay right as well, directly after its own changes.
        EXPECT_EQ(folder.path() + "/data/n1.txt", files->fullPathForFilename("n1.txt"));
        // The reports only reach got through a pass of the main queue, so the loop could not end
        // early without this.
        MainThreadTask::getInstance()->doTask();
    }
    // Restored before the fatal assertion below, so a failure does not leave later tests with
    // paths into a deleted folder.
    files->setSearchPaths(savedPaths);
    ASSERT_EQ("3", lua.eval("#got"));
    // Every worker ran its five file tasks and read nothing wrong.
    EXPECT_EQ("5 |5 |5 ", lua.eval(R"lua((function()
        local by = {}
        for _, line in ipairs(got) do
            local from, rest = line:match("^(%d+) 1 (.*)$")
            by[tonumber(from)] = rest
        end
        return table.concat({tostring(by[workers[1]]), tostring(by[workers[2]]), tostring(by[workers[3]])}, "|")
    end)())lua"));
}

// Lua types are found from C++ objects by their run-time type name, so the registered names have
// to match what the compiler really produces.
TEST_F(WorkerThreads, RegistrationNamesTypesWithoutBases)
{
    // In the Itanium C++ ABI used by GCC and Clang, a class outside any namespace is named by its
    // length and its name: TaskThread has ten letters, hence "10TaskThread". Moving either class
    // into a namespace would change this text and break the lookup.
    EXPECT_STREQ("10TaskThread", typeid(TaskThread).name());
    EXPECT_STREQ("13ThreadManager", typeid(ThreadManager).name());
    for (const char* type : {"TaskThread", "ThreadManager"}) {
        // Builds the same length-and-name key by hand, so the lookup is tested with exactly the
        // form checked above.
        EXPECT_EQ(type, findLuaTypeForRtti(std::string(std::to_string(std::strlen(type))) + type));
        EXPECT_EQ(type, findLuaTypeForClass(type));
    }
    // Reads the registry's table of base classes. Neither worker type may list kt.Object as a
    // base, while LuaStringDict does and shows that the lookup can find one.
    expectLuaCases(lua, {
                            {"local r = debug.getregistry() return tostring(r.tolua_super[r.TaskThread]['kt.Object']) .. "
                             "tostring(r.tolua_super[r.ThreadManager]['kt.Object']) .. tostring(r.tolua_super[r.LuaStringDict]['kt.Object'])",
                             "nilniltrue"},
                        });
}

// Takes four workers with consecutive ids through the different ways of being let go: the first is
// closed, the second and third are forgotten by clean and stopped later through their objects, and
// the fourth is never taken out of the pool.
TEST_F(WorkerThreads, CloseStopsAndFreesItsWorkerWhileCleanAndDestroyLeaveTheirsRunning)
{
    // The empty schedules give the three working ones something to do in every pass, so none of
    // them is stopped merely because it has become idle. The fourth is started directly and left
    // waiting.
    ASSERT_EQ("", lua.run(R"lua(
        busy = {startWorker(), startWorker(), startWorker()}
        TM:startThread(1, 0)
        for _, id in ipairs(busy) do
            TM:doStr(id, [[dAre.ThreadManager:getInstance():getThreadByID(__DARE_THREAD_ID__):addSchedule(function() end)]])
        end
    )lua"));
    const int first = std::stoi(lua.eval("busy[1]"));
    // Four ids although only three are working: the waiting worker has its own state and queue as
    // well, both present as soon as startThread has returned.
    for (int id = first; id < first + 4; ++id) {
        ASSERT_NE(nullptr, LuaStackArray::getInstance()->get(id)) << id;
        ASSERT_NE(nullptr, TaskQueueArray::getInstance()->get(id)) << id;
    }
    // Kept as a key for the lookup after close. By then the state is freed, so the pointer may be
    // compared but not used.
    lua_State* state = LuaStackArray::getInstance()->get(first)->getLuaState();

    // A worker counts as gone only when both registries have dropped it, its Lua state as well as
    // its queue.
    auto gone = [](int id) {
        return LuaStackArray::getInstance()->get(id) == nullptr && TaskQueueArray::getInstance()->get(id) == nullptr;
    };
    // The second close finds no such worker any more and answers false.
    EXPECT_EQ("true false", lua.eval("tostring(TM:close(busy[1])) .. ' ' .. tostring(TM:close(busy[1]))"));
    // Checked at once and without polling, because close returns only after the worker has ended.
    EXPECT_TRUE(gone(first));
    EXPECT_EQ(nullptr, MapStateStack::getInstance()->getStackByState(state));
    EXPECT_EQ("false", lua.eval("TM:sendStr(1, busy[1], 'late', nil)"));

    // clean forgets the started workers; they run on, for their objects.
    ASSERT_EQ("", lua.run("held = {TM:getThreadByID(busy[2]), TM:getThreadByID(busy[3])}"));
    // Nothing is working any more, yet the waiting worker is still counted: clean touches only
    // those already handed out. Their objects were put in "held" beforehand, since afterwards they
    // cannot be found by id.
    EXPECT_EQ("true 0 1", lua.eval("tostring(TM:clean()) .. ' ' .. TM:workCount() .. ' ' .. TM:allCount()"));
    EXPECT_FALSE(gone(first + 1) || gone(first + 2));
    // The %s is filled in by Lua's string.format in the chunks below, so one text serves both
    // messages.
    const std::string tell = "dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, '%s', nil)";
    ASSERT_EQ("", lua.run("held[1]:addTaskByStr(string.format([[" + tell + "]], 'after clean'))"));
    // The message shows that the worker still runs its queue, not just that its entries are still
    // there.
    EXPECT_TRUE(waitUntil("got[1] == busy[2] .. ' 1 after clean'"));

    // destroy frees the waiting worker, and the next manager is new.
    EXPECT_EQ("true true 0", lua.eval("tostring(TM:destroy()) .. ' ' .. tostring(TM ~= dAre.ThreadManager:getInstance())"
                                      " .. ' ' .. dAre.ThreadManager:getInstance():allCount()"));
    // destroy has dealt with the waiting worker by the time it returns, so no wait is needed here.
    EXPECT_TRUE(gone(first + 3));
    EXPECT_FALSE(gone(first + 2));
    ASSERT_EQ("", lua.run("held[2]:addTaskByStr(string.format([[" + tell + "]], 'after destroy'))"));
    // This worker was started by the old manager, but its code calls getInstance and so sends
    // through the new one. The main state must still get the message.
    EXPECT_TRUE(waitUntil("got[2] == busy[3] .. ' 1 after destroy'"));
    // The old manager's box still works, empty.
    EXPECT_EQ("0", lua.eval("TM:workCount()"));

    // Their own destroy stops them; each then leaves the registries.
    ASSERT_EQ("", lua.run("held[1]:destroy() held[2]:destroy() held = nil collectgarbage()"));
    // Here nobody waits for the threads, unlike with close, so their leaving has to be polled for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(gone(first + 1) && gone(first + 2)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(gone(first + 1) && gone(first + 2));
}

// If close waited when called from a worker, a and b would each wait for the other for ever, and c
// for itself. The test passes only if all three loops end without that.
TEST_F(WorkerThreads, WorkersCloseEachOtherAndThemselvesWithoutWaitingForEachOther)
{
    // The array is put into MapArray under a name, which lets the workers' separate states reach
    // the same object. It must be inserted before the tasks are queued. Each worker pushes an
    // entry and spins until there are two, so the closes happen as close together as possible; the
    // os.clock limit stops a worker from spinning for ever if its partner never comes.
    ASSERT_EQ("", lua.run(R"lua(
        a, b, c = startWorker(), startWorker(), startWorker()
        ready = dAre.LuaStringArray:new()
        dAre.MapArray:getInstance():insert("ready", ready)
        -- a and b meet, then close each other at the same time.
        local close = [[
            local ready = dAre.MapArray:getInstance():getValue("ready")
            ready:push("in")
            local deadline = os.clock() + 10
            while ready:length() < 2 and os.clock() < deadline do end
            dAre.ThreadManager:getInstance():close(%d)
        ]]
        TM:doStr(a, string.format(close, b))
        TM:doStr(b, string.format(close, a))
        TM:doStr(c, "dAre.ThreadManager:getInstance():close(__DARE_THREAD_ID__)")
    )lua"));
    // Nobody waits for them: each loop ends by itself and leaves the registries.
    const int a = std::stoi(lua.eval("a"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool gone = false;
    testing::internal::CaptureStdout();
    while (!gone && std::chrono::steady_clock::now() < deadline) {
        // Set afresh in each round and then narrowed by the loop below. An empty work map alone is
        // not enough, because a worker can leave the map before its loop has ended and its queue
        // has gone.
        gone = lua.eval("TM:workCount()") == "0";
        for (int id = a; id < a + 3; ++id)
            gone = gone && TaskQueueArray::getInstance()->get(id) == nullptr;
        std::this_thread::yield();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(gone);
    // Removes the shared map with its "ready" entry, so it does not carry over into other tests.
    MapArray::destroy();
}

// Sends 300 messages along the path a, b, a, main state, using a worker that was started by
// another worker. Each must arrive once and in order.
TEST_F(WorkerThreads, WorkersMakeWorkersAndManyMessagesArriveOnce)
{
    // Everything is queued from one task on a, so the 300 questions are sent before a can handle a
    // single reply. Each reply function runs in a's state and passes the text on to id 1.
    ASSERT_EQ("", lua.run(R"lua(
        a = startWorker()
        -- a starts b itself; b echoes, and a relays 300 numbered messages
        -- through b to the main state.
        TM:doStr(a, [[
            local tm = dAre.ThreadManager:getInstance()
            tm:startThread(1, 0)
            local b = tm:getNewThread()
            b:addTaskByStr("function __DARE_RECEIVE__(from, to, text) return 'b' .. text end")
            for i = 1, 300 do
                tm:sendStr(__DARE_THREAD_ID__, b:getID(), tostring(i), function(reply)
                    tm:sendStr(__DARE_THREAD_ID__, 1, reply, nil)
                end)
            end
        ]])
    )lua"));
    testing::internal::CaptureStdout();
    const bool all = waitUntil("#got == 300");
    testing::internal::GetCapturedStdout();
    // Exactly 300 entries, which together with the check of each position below rules out both
    // lost and doubled messages.
    ASSERT_TRUE(all) << lua.eval("#got");
    // Every entry names a as its sender, since b's answers are passed on by a. The first entry
    // that differs is returned in place of true, so a failure shows it.
    EXPECT_EQ("true", lua.eval(R"lua((function()
        for i = 1, 300 do
            if got[i] ~= a .. " 1 b" .. i then return got[i] end
        end
        return true
    end)())lua"));
    // b was started from a's state, and yet the main state counts it: both use the same manager.
    EXPECT_EQ("2", lua.eval("TM:workCount()"));
}

// Looks at a worker's globals from the inside, because its state is separate from the main one and
// gets its modules from the setup function installed in SetUp.
TEST_F(WorkerThreads, WorkerStateHasTheWorkerModulesAndNotTheMainOnes)
{
    // type() gives the string "nil" for a missing module, so the list has no holes and ipairs
    // reaches its end. The entries under package.preload are loaders that have not run yet, so
    // they show as functions and not as tables.
    ASSERT_EQ("", lua.run(R"lua(
        id = startWorker()
        TM:doStr(id, [[
            local names = {}
            for _, v in ipairs({type(cmsgpack), type(atomdict), type(snapshot), type(serialize), type(zlib),
                                type(package.preload.pack), type(package.preload.cjson), type(package.preload.lfs),
                                type(kt.Crypto), type(dAre.StringBuffer), type(dAre.MapDict), tostring(__DARE_THREAD_ID__)}) do
                names[#names + 1] = v
            end
            dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, table.concat(names, " "), nil)
        ]])
    )lua"));
    ASSERT_TRUE(waitUntil("#got == 1"));
    // Read in the order of the list above: serialize, zlib and the lfs loader are absent from a
    // worker, snapshot is a function, and the rest are present as tables or loaders.
    EXPECT_EQ(lua.eval("id .. ' 1 table table function nil nil function function nil table table table ' .. id"),
              lua.eval("got[1]"));
}

} // namespace test
} // namespace kite
