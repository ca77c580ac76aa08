// One round trip of a string between the main Lua state and a worker thread:
// sendStr with a reply function (the worker's __DARE_RECEIVE__ answers, the
// main state's queue runs the reply), against a plain pair of mutex and
// condition-variable string queues between two native threads.

#include "bench/BenchSupport.h"
#include "app/dare/MainThreadTask.h"
#include "app/lua/GameModuleRegistrations.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Measures a string's trip to another thread and back, with one message in flight at a time. The
// Lua case builds its worker from script, sends by calling a script global, and runs main-thread
// tasks until a counter shows the reply has arrived. The native case bounces the same text between
// two blocking queues. Both count one item per iteration in real time, so their rates compare
// directly.
void BM_WorkerSendStrPingPong(benchmark::State& state)
{
    kite::bench::QuietStdout quiet;
    kite::LuaStack* stack = kite::LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    register_all_kite_threadmanager(L);
    register_all_kite_taskthread(L);
    lua_settop(L, 0);
    stack->executeString(R"lua(
        benchTM = dAre.ThreadManager:getInstance()
        benchTM:startThread(1, 0)
        benchWorker = benchTM:getNewThread():getID()
        benchTM:doStr(benchWorker, "function __DARE_RECEIVE__(from, to, text) return text end")
        benchReplies = 0
        function benchReply(text) benchReplies = benchReplies + 1 end
        function benchPing() benchTM:sendStr(1, benchWorker, "ping", benchReply) end
    )lua");
    auto replies = [L]() {
        lua_getglobal(L, "benchReplies");
        const int n = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    };
    // The script has just set the counter to 0, so the first ping waits for 1, the second for 2,
    // and so on.
    int expected = replies();
    for (auto _ : state) {
        stack->executeGlobalFunction("benchPing");
        ++expected;
        while (replies() < expected)
            MainThreadTask::getInstance()->doTask();
    }
    stack->executeString("benchTM:destroy()");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkerSendStrPingPong)->UseRealTime();

// Two string queues, each a mutex and a condition variable.
class StringQueue
{
public:
    void push(std::string text)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _items.push_back(std::move(text));
        }
        // Notifying after the lock is released keeps the woken thread from blocking at once on a
        // mutex still held here.
        _ready.notify_one();
    }

    std::string pop()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // The predicate is tested under the lock before sleeping, so an earlier push is not
        // missed, and a spurious wake-up with no item goes back to waiting.
        _ready.wait(lock, [this] { return !_items.empty(); });
        std::string text = std::move(_items.front());
        _items.pop_front();
        return text;
    }

private:
    std::mutex _mutex;
    std::condition_variable _ready;
    std::deque<std::string> _items;
};

void BM_MutexConditionQueuePingPong(benchmark::State& state)
{
    StringQueue toWorker, toMain;
    std::thread worker([&] {
        for (;;) {
            std::string text = toWorker.pop();
            if (text.empty())
                return;
            toMain.push(std::move(text));
        }
    });
    for (auto _ : state) {
        toWorker.push("ping");
        benchmark::DoNotOptimize(toMain.pop());
    }
    // The empty string ends the worker's loop; without it the worker would stay blocked in pop and
    // join would never return. Joining here also keeps both queues, captured by reference, alive
    // until the worker is done.
    toWorker.push("");
    worker.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MutexConditionQueuePingPong)->UseRealTime();

} // namespace
